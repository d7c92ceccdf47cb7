#pragma once
// The suspension-process lookup of the R-2050 and R-2060 process grids.
#include <QString>

#include "platform/core/Variant.h"

namespace db {
class Dataset;
}

namespace reinf {

/// Every suspension with its process number, indicative, process type and validity.
QString consultaSuspensoes();
/// Puts the chosen suspension `id` into the process row (in edit), with its indicative's
/// description and its process number.
void preencheSuspensao(db::Dataset& processo, const core::Variant& id);

} // namespace reinf
