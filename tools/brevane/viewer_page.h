// The viewer page's files (tools/brevane/viewer/index.html and viewer.js),
// built into the program so that `view` always writes the page it belongs to.
#pragma once

extern const char* const kViewerIndexHtml;
extern const char* const kViewerScript;
