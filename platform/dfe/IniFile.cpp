// INI text held in memory.
#include "platform/dfe/IniFile.h"

#include <cstdint>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/EDFeException.h"

namespace dfe {

// Parses INI text into an ordered list of sections, each holding an ordered list of entries, and
// answers lookups by scanning those lists. Text enters through SetText and leaves through ToText;
// loading and saving files build on these two. Reading a section by name goes through find, which
// leaves the document alone, while SetText and WriteString use obtain, which adds a missing
// section. The typed readers and writers convert from and to the stored text, so a value has no
// second, typed copy.
IniFile IniFile::FromText(std::string_view text)
{
    IniFile ini;
    ini.SetText(text);
    return ini;
}

IniFile IniFile::LoadFromFile(const std::string& path)
{
    const auto bytes = readFile(path);
    if (!bytes)
        throw EDFeException("Arquivo não encontrado: " + path);
    return FromText(toUtf8(*bytes));
}

void IniFile::SetText(std::string_view text)
{
    m_sections.clear();
    // Left in place, the mark would stick to the first line, and a "[section]" there would not be
    // recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto eol = text.find_first_of("\r\n", pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        const std::string line = trim(text.substr(pos, eol - pos));
        pos = eol + 1;
        // CR LF counts as one line end, and a lone CR or LF also ends a line. In "a=1\r\nb=2" eol
        // is 3, so pos becomes 4 and then 5, where "b" starts.
        if (eol < text.size() && text[eol] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // A section header met twice continues the first section. obtain may reallocate
            // m_sections, so the pointer is good only until the next call to it, which replaces
            // the pointer here.
            current = &obtain(trim(std::string_view(line).substr(1, line.size() - 2)));
            continue;
        }
        const auto eq = line.find('=');
        if (!current || eq == std::string::npos)
            continue;
        const std::string key = trim(std::string_view(line).substr(0, eq));
        if (key.empty())
            continue;
        const std::string value = trim(std::string_view(line).substr(eq + 1));
        bool found = false;
        for (auto& e : current->entries) {
            if (equalsIgnoreCase(e.key, key)) {
                e.value = value;
                found = true;
                break;
            }
        }
        if (!found)
            current->entries.push_back({key, value});
        if (eol == text.size())
            break;
    }
}

std::string IniFile::ToText() const
{
    std::string out;
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += "[" + m_sections[i].name + "]\r\n";
        for (const auto& e : m_sections[i].entries)
            out += e.key + "=" + e.value + "\r\n";
    }
    return out;
}

void IniFile::SaveToFile(const std::string& path) const
{
    if (!writeFile(path, ToText()))
        throw EDFeException("Não foi possível gravar o arquivo: " + path);
}

// Null when no section has the name. The pointer goes into m_sections, so it must not be kept
// across a change of that list.
const IniFile::Section* IniFile::find(std::string_view section) const
{
    for (const auto& s : m_sections)
        if (equalsIgnoreCase(s.name, section))
            return &s;
    return nullptr;
}

// Returns the existing section, whose spelling of the name is kept, or appends an empty one.
// Adding a further section can invalidate the reference.
IniFile::Section& IniFile::obtain(std::string_view section)
{
    for (auto& s : m_sections)
        if (equalsIgnoreCase(s.name, section))
            return s;
    m_sections.push_back({std::string(section), {}});
    return m_sections.back();
}

bool IniFile::SectionExists(std::string_view section) const { return find(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const
{
    // A key with an empty value still exists: Value then holds an empty string, not nullopt.
    return Value(section, key).has_value();
}

std::vector<std::string> IniFile::ReadSections() const
{
    std::vector<std::string> out;
    for (const auto& s : m_sections)
        out.push_back(s.name);
    return out;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> out;
    if (const Section* s = find(section))
        for (const auto& e : s->entries)
            out.push_back(e.key);
    return out;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const
{
    if (const Section* s = find(section))
        for (const auto& e : s->entries)
            if (equalsIgnoreCase(e.key, key))
                return e.value;
    return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, const std::string& def) const
{
    return Value(section, key).value_or(def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    const auto v = Value(section, key);
    if (!v)
        return def;
    const auto n = parseInteger(*v);
    // The range is tested before narrowing to int, so "3000000000" gives the default and not a
    // wrapped number.
    if (!n || *n < INT32_MIN || *n > INT32_MAX)
        return def;
    return static_cast<int>(*n);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    const auto v = Value(section, key);
    if (!v)
        return def;
    const std::string t = lowerAscii(*v);
    if (t == "1" || t == "true" || t == "yes" || t == "sim" || t == "s")
        return true;
    if (t == "0" || t == "false" || t == "no" || t == "nao" || t == "n")
        return false;
    // Other whole numbers follow the C rule: "2" is true and "00" is false. Text that is neither a
    // listed word nor a number falls to the default.
    if (const auto n = parseInteger(t))
        return *n != 0;
    return def;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const
{
    const auto v = Value(section, key);
    if (!v)
        return def;
    return parseDouble(*v).value_or(def);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    Section& s = obtain(section);
    std::string v;
    // Each break character becomes one blank, so a CR LF pair leaves two. A raw break would make
    // SetText see the rest of the value as a separate line.
    for (char c : value)
        v += (c == '\r' || c == '\n') ? ' ' : c;
    for (auto& e : s.entries) {
        // An existing key keeps its position and its spelling; only the value changes.
        if (equalsIgnoreCase(e.key, key)) {
            e.value = std::move(v);
            return;
        }
    }
    s.entries.push_back({std::string(key), std::move(v)});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value)
{
    WriteString(section, key, formatDouble(value));
}

// Does nothing when the section or key is missing. A section that loses its last key stays, and is
// still written as a bare header.
void IniFile::DeleteKey(std::string_view section, std::string_view key)
{
    for (auto& s : m_sections) {
        if (!equalsIgnoreCase(s.name, section))
            continue;
        std::erase_if(s.entries, [&](const Entry& e) { return equalsIgnoreCase(e.key, key); });
    }
}

void IniFile::EraseSection(std::string_view section)
{
    std::erase_if(m_sections, [&](const Section& s) { return equalsIgnoreCase(s.name, section); });
}

void IniFile::Clear() { m_sections.clear(); }

} // namespace dfe
