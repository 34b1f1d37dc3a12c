// The first half of loading a MAG file: the name line and the file's text on
// standard output, the signature, the header and the palette.
#pragma once

// Opens the file, prints "path  : " and the text, checks the signature and
// reads the header and palette into currentPicture, refusing 256-colour data.
// Gives the open DOS handle positioned at flag A; every failure prints its
// message and ends the program.
int OpenMagFile(const char* path);
