// After a collapse of U into V in the faithful loop: the faces round V that
// were U's, whose kept planes or attribute blocks are made anew.
#pragma once

#include "progressive/simplify_state.h"

// Makes anew what the terms keep of each face round V whose other two
// corners were both marked at this step (MarkNeighboursChanged marks U's
// neighbours before the collapse). Every face U had and keeps has V in U's
// place and two of U's neighbours beside it; a face V had before keeps its
// corners, positions and wedges, so what it keeps is current. A face of V's
// own with two marked corners is made anew as well, to the same bits.
void RefreshMovedFaces(SimplifyState& state, int32_t v);
