/*
 * Casts the frame context to CStdDbFrame, giving null when it is absent or another type.
 */
#include "StdDbFrame.h"

CStdDbFrame* AfxGetStdDbFrame() { return dynamic_cast<CStdDbFrame*>(AfxGetFrameContext()); }
