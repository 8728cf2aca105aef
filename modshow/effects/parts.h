// The effect parts' handlers, as the part table calls them: an init handler run once during
// start-up and a main handler that runs the part's frame loop while `partnum` names it.
#pragma once

namespace modshow {

void initmerc();
void mainmerc();
void initmercury();
void mainmercury();
void inithex();
void mainhex();
void inithexfire();
void mainhexfire();
void initvoxel();
void mainvoxel();
void initvoxelfire();
void mainvoxelfire();
void initvoxelclouds();
void mainvoxelclouds();
void initrotator();
void mainrotator();
void initpic();
void mainpic();
void initblank();
void mainblank();
void initgouraud();
void maingouraud();
void inittrala();
void maintrala();
void initvecplot();
void mainvecplot();
void initload();
void mainload();
void initsinmerc();
void mainsinmerc();

}  // namespace modshow
