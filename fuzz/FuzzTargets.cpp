/*
 * Ties each target's name to its body in one table and derives the count from it, so a new row
 * needs no second edit.
 */
#include "FuzzTargets.h"

const FuzzTarget kFuzzTargets[] = {
    {"frame", &FuzzFrame},
    {"decoders", &FuzzDecoders},
    {"port_names", &FuzzPortNames},
    {"receive_chain", &FuzzReceiveChain},
    {"settings_file", &FuzzSettingsFile},
    {"parameter_sets", &FuzzParameterSets},
    {"graph_archive", &FuzzGraphArchive},
    {"diagram_csv", &FuzzDiagramCsv},
};
const size_t kFuzzTargetCount = sizeof(kFuzzTargets) / sizeof(kFuzzTargets[0]);
