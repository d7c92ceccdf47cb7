#pragma once
// Values filled in from the metadata alone, and a deep comparison by the same metadata: what the
// round trip over every registered type and the registry dump's sample requests use.
#include <memory>
#include <string>

#include "platform/soap/TRemotable.h"

namespace soap {

/// Fills every member of `object`: texts "x1", numbers 1, decimals 1.5, true,
/// 2024-01-02T03:04:05, the first enumerator, two items per list, nested objects to `depth`
/// levels (deeper ones stay unset).
void fillSample(TRemotable& object, int depth = 2);

/// A new object of the class, filled by fillSample.
std::unique_ptr<TRemotable> makeSample(const ClassInfo& cls, int depth = 2);

/// A new value in member form (see Kind), filled like a member of that kind and type.
std::shared_ptr<void> makeSampleValue(Kind kind, const TypeInfo* type, int depth = 2);
/// The form writeRequest takes a value in: the object itself for objects, dates and decimals.
const void* argumentOf(Kind kind, const void* storage);

/// Compares two objects member by member (presence flags included). Empty when equal, else the
/// path of the first difference ("Carga.Pedidos[1].Peso").
std::string deepDifference(const TRemotable& a, const TRemotable& b);

} // namespace soap
