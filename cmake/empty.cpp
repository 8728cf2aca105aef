// Keeps a library well-formed while its folders are still empty.
