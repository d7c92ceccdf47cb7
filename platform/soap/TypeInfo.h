#pragma once
// Constant metadata of the contract types: what the writer, the reader, the release of members,
// the deep comparison and the sample filler walk. Generated code defines one constant per type;
// nothing here is built at run time.
#include <cstddef>
#include <cstdint>

#include "platform/soap/Marks.h"

namespace soap {

class TRemotable;

/// How a value is held and written.
enum class Kind : std::uint8_t {
    String, ///< std::string (UTF-8)
    Int, ///< std::int32_t
    Short, ///< std::int16_t
    UnsignedByte, ///< std::uint8_t
    Long, ///< std::int64_t
    Double, ///< double
    Boolean, ///< bool
    Variant, ///< soap::Variant (anyType)
    DateTime, ///< std::unique_ptr<TXSDateTime>
    Decimal, ///< std::unique_ptr<TXSDecimal>
    Bytes, ///< soap::ByteList, written as base64
    Enum, ///< soap::EnumSlot
    Object, ///< soap::ObjectSlot
    List, ///< by item kind: ObjectListSlot, EnumListSlot or std::vector of the scalar
    Document, ///< soap::XmlDocument
};

/// What a registered type is.
enum class TypeKind : std::uint8_t { Scalar, Class, List, Enum };

/// Common head of every type's metadata; the registries key on its address.
struct TypeInfo {
    TypeKind typeKind;
    const char* name; ///< the C++ class or alias name (the registration's internal name)
};

/// A built-in XML Schema scalar.
struct ScalarInfo {
    TypeInfo head;
    Kind kind;
};

/// An enumeration: its wire texts in declaration order.
struct EnumInfo {
    TypeInfo head;
    const char* const* values;
    std::uint16_t count; ///< identifiers known
    std::uint16_t declared; ///< values the peer declares (more than count when some are unknown)
};

/// A list type: what its items are.
struct ListInfo {
    TypeInfo head;
    Kind itemKind;
    const TypeInfo* itemType; ///< class, enumeration or scalar of the items
};

/// Where one member of an object lives: its value and, for an optional member, its flag.
struct FieldRef {
    void* value;
    bool* specified; ///< null for a plain (required) member
};

/// One element of a data class, in declaration order.
struct MemberInfo {
    const char* name; ///< element name, letter for letter
    Kind kind;
    Marks marks;
    const TypeInfo* type; ///< class, enumeration or list type; scalar info for scalars
};

/// A data class (complex type, element class or header).
struct ClassInfo {
    TypeInfo head;
    const ClassInfo* base; ///< the class it extends (null: the remotable base)
    const MemberInfo* members; ///< its own members, without the base's
    std::uint16_t memberCount;
    bool isHeader;
    TRemotable* (*create)();
    FieldRef (*field)(TRemotable& object, int index);
};

/// An interface's operation parameter.
enum class PassMode : std::uint8_t { Value, Const, Var, Out };

struct ParamInfo {
    const char* name;
    Kind kind;
    const TypeInfo* type;
    PassMode mode;
    Marks marks; ///< only mark::secret and mark::nillable (a nullable scalar) are read here
};

struct OperationInfo {
    const char* name;
    const ParamInfo* params;
    std::uint16_t paramCount;
    bool hasResult;
    Kind resultKind;
    const TypeInfo* resultType;
};

/// An invokable interface: its identity is this constant's address.
struct InterfaceInfo {
    const char* name;
    const OperationInfo* operations;
    std::uint16_t operationCount;
};

/// The XML Schema scalars, pre-registered in the W3C namespace.
namespace xs {
extern const ScalarInfo string, int_, short_, unsignedByte, long_, double_, boolean, anyType, dateTime, decimal,
    base64Binary;
} // namespace xs

/// True for the kinds held by value that XML Schema types directly.
bool isScalarKind(Kind kind);

} // namespace soap
