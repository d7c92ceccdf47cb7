#pragma once
// Values filled in from the metadata alone, and a deep comparison by the same metadata: what the
// round trip over every registered type and the registry dump's sample requests use.
#include <string>

#include "platform/soap/TRemotable.h"

namespace soap {

/// Fills every member of `object`: texts "x1", numbers 1, decimals 1.5, true,
/// 2024-01-02T03:04:05, the first enumerator, two items per list, nested objects to `depth`
/// levels (deeper ones stay unset).
void fillSample(TRemotable& object, int depth = 2);

/// A new object of the class, filled by fillSample.
std::unique_ptr<TRemotable> makeSample(const ClassInfo& cls, int depth = 2);

/// Compares two objects member by member (presence flags included). Empty when equal, else the
/// path of the first difference ("Carga.Pedidos[1].Peso").
std::string deepDifference(const TRemotable& a, const TRemotable& b);

} // namespace soap
