#include "entry.h"

#include "viewer.h"

int ViewerMain(int argumentCount, char* arguments[]) {
  Viewer viewer(argumentCount, arguments);
  viewer.Run();
  // The status is taken before the viewer restores the screen on leaving
  // this scope.
  return viewer.ExitStatus();
}
