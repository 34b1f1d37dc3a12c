/*
 * Holds the single definition of the picture state that loading and toning share.
 */
#include "picture_state.h"

PictureState currentPicture{};
