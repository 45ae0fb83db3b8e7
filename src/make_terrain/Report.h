// Report.h - what an import found and did, as make_terrain prints it.
#pragma once

#include <cstdio>

#include "import/DemImport.h"

void PrintReport(std::FILE* to, const maketerrain::ImportReport& report);
