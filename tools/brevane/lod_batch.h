// `brevane lod` over several inputs or a folder: each file is converted by
// a child `brevane lod` of its own (batch_runner.h), one line per file is
// printed in input order, and the run ends with a summary.
#pragma once

#include <string>
#include <vector>

#include "options.h"

// Options that only a batch takes; `lod` refuses them for one input.
extern const char* const kBatchOptions[];

// Whether `path` names a folder (a folder input makes a batch of its files).
bool IsFolder(const std::string& path);

int RunLodBatch(const std::vector<std::string>& inputs, const ParsedArgs& parsed);
