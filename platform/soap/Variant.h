#pragma once
// The anyType value: null or one typed value, written with the xsi:type of its kind and read by
// the xsi:type it came with; content no typed value can hold is kept as the XML it came as.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/soap/XmlDocument.h"

namespace soap {

/// A list of bytes, written as base64Binary.
using ByteList = std::vector<std::uint8_t>;

class Variant {
public:
    enum class Type { Null, Boolean, Int, Long, Double, String, Bytes, Array, Xml };
    using Array = std::vector<Variant>;

    Variant() = default;
    Variant(bool v) : m_value(v) {}
    Variant(std::int32_t v) : m_value(v) {}
    Variant(std::int64_t v) : m_value(v) {}
    Variant(double v) : m_value(v) {}
    Variant(std::string v) : m_value(std::move(v)) {}
    Variant(const char* v) : m_value(std::string(v)) {}
    Variant(ByteList v) : m_value(std::move(v)) {}
    Variant(Array v) : m_value(std::move(v)) {}
    /// Complex content as read: a document whose root is the element itself (its attributes,
    /// children and every namespace in scope), written back unchanged under the member's name.
    explicit Variant(XmlDocument v) : m_value(std::move(v)) {}

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return m_value.index() == 0; }
    bool asBool() const { return std::get<bool>(m_value); }
    std::int32_t asInt() const { return std::get<std::int32_t>(m_value); }
    std::int64_t asLong() const { return std::get<std::int64_t>(m_value); }
    double asDouble() const { return std::get<double>(m_value); }
    const std::string& asString() const { return std::get<std::string>(m_value); }
    const ByteList& asBytes() const { return std::get<ByteList>(m_value); }
    const Array& asArray() const { return std::get<Array>(m_value); }
    const XmlDocument& asXml() const { return std::get<XmlDocument>(m_value); }

    friend bool operator==(const Variant& a, const Variant& b) { return a.m_value == b.m_value; }

private:
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, ByteList, Array, XmlDocument>
        m_value;
};

/// Base64 of RFC 4648 (no line breaks).
std::string encodeBase64(const ByteList& bytes);
/// Decodes base64, ignoring white space; throws soap::Error on anything else.
ByteList decodeBase64(const std::string& text);

} // namespace soap
