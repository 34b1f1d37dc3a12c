// The viewer's entry function: the command line in, the exit status out.
#pragma once

int ViewerMain(int argumentCount, char* arguments[]);
