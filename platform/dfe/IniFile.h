// INI text held in memory: sections, "key=value" lines, ";" comments, names without regard to case.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dfe {

/// An INI document in memory, read from and written to text or a file.
///
/// Reading: every line is trimmed; empty lines and lines starting with ";" are skipped;
/// "[name]" opens a section; "key=value" (split at the first "=", both sides trimmed) adds a
/// value to the current section; lines before the first section and lines without "=" are
/// ignored. Section and key names compare without regard to ASCII letter case; the order of
/// sections and keys is kept. A key repeated in a section keeps its first position and the
/// last value. Values are raw text (UTF-8): no quoting and no escapes, so nothing is mangled.
///
/// Numbers are read and written in the C form ("1.5"), whatever the process locale.
class IniFile {
public:
    IniFile() = default;
    /// Parses INI text.
    static IniFile FromText(std::string_view text);
    /// Reads a file (UTF-8; a UTF-8 byte-order mark is skipped). Throws dfe::EDFeException when
    /// the file cannot be read.
    static IniFile LoadFromFile(const std::string& path);

    /// Replaces the content with the parsed text.
    void SetText(std::string_view text);
    /// The document as text: "[section]" lines and "key=value" lines, CR LF line ends,
    /// an empty line between sections.
    std::string ToText() const;
    /// Writes ToText() to a file. Throws dfe::EDFeException when the file cannot be written.
    void SaveToFile(const std::string& path) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    /// Section names in file order.
    std::vector<std::string> ReadSections() const;
    /// Key names of a section in file order (empty when the section is missing).
    std::vector<std::string> ReadSection(std::string_view section) const;
    /// The value when the key exists.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;
    /// The default when the key is missing or its value is not a whole number.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    /// "1"/"0" as written, also "true"/"false", "yes"/"no", "sim"/"nao"; else the default.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    /// Point decimal; the default when the value is not a number.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;

    /// Sets a value (adds the section and key when missing). Line breaks in the value are
    /// replaced by blanks, as one INI line cannot hold them.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    /// Written as "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);
    /// Shortest point-decimal text that reads back to the same number.
    void WriteFloat(std::string_view section, std::string_view key, double value);

    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);
    void Clear();

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* find(std::string_view section) const;
    Section& obtain(std::string_view section);
    std::vector<Section> m_sections;
};

} // namespace dfe
