// Token-level translation of the Oracle constructs of the library's SQL texts (rules in the header).
#include "platform/db/OracleDialect.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include <sqlite3.h>

#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Statement.h"

namespace db {

namespace {

enum class Kind { Space, Comment, String, Quoted, Word, Number, Param, Punct };

struct Token {
    Kind kind;
    std::string_view text;
};
using Tokens = std::vector<Token>;

bool isIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

bool sameWord(const Token& t, std::string_view word)
{
    if (t.kind != Kind::Word || t.text.size() != word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t.text[i])) != word[i])
            return false;
    return true;
}

bool isPunct(const Token& t, char c) { return t.kind == Kind::Punct && t.text.size() == 1 && t.text[0] == c; }
bool isSignificant(const Token& t) { return t.kind != Kind::Space && t.kind != Kind::Comment; }

std::string quoteIdent(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

std::string quoteLiteral(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + '\'';
}

// The text between the quotes of a quoted token, with doubled quotes made single.
std::string unquote(std::string_view quoted)
{
    if (quoted.size() < 2)
        return {};
    const char q = quoted.front();
    std::string out;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        out += quoted[i];
        if (quoted[i] == q && quoted[i + 1] == q)
            ++i;
    }
    return out;
}

Tokens tokenize(std::string_view s)
{
    Tokens tokens;
    const size_t n = s.size();
    size_t i = 0;
    auto at = [&](size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(s[k]) : 0; };
    while (i < n) {
        const unsigned char c = at(i);
        size_t j = i + 1;
        Kind kind = Kind::Punct;
        if (std::isspace(c)) {
            while (j < n && std::isspace(at(j)))
                ++j;
            kind = Kind::Space;
        } else if (c == '-' && at(i + 1) == '-') {
            while (j < n && at(j) != '\n')
                ++j;
            kind = Kind::Comment;
        } else if (c == '/' && at(i + 1) == '*') {
            j = i + 2;
            while (j < n && !(at(j) == '*' && at(j + 1) == '/'))
                ++j;
            j = std::min(n, j + 2);
            kind = Kind::Comment;
        } else if (c == '\'' || c == '"') {
            while (j < n) {
                if (at(j) == c) {
                    if (at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            kind = c == '\'' ? Kind::String : Kind::Quoted;
        } else if (isIdentStart(c)) {
            while (j < n && isIdentChar(at(j)))
                ++j;
            kind = Kind::Word;
        } else if (isDigit(c) || (c == '.' && isDigit(at(i + 1)))) {
            while (j < n && (isDigit(at(j)) || at(j) == '.'))
                ++j;
            if ((at(j) == 'e' || at(j) == 'E')
                && (isDigit(at(j + 1)) || ((at(j + 1) == '+' || at(j + 1) == '-') && isDigit(at(j + 2))))) {
                j += 2;
                while (j < n && isDigit(at(j)))
                    ++j;
            }
            kind = Kind::Number;
        } else if (c == ':' && isIdentChar(at(i + 1))) {
            while (j < n && isIdentChar(at(j)))
                ++j;
            kind = Kind::Param;
        } else if ((c == '@' || c == '$') && isIdentStart(at(i + 1))) {
            while (j < n && isIdentChar(at(j)))
                ++j;
            kind = Kind::Param;
        } else if (c == '?') {
            while (j < n && isDigit(at(j)))
                ++j;
            kind = Kind::Param;
        }
        tokens.push_back({kind, s.substr(i, j - i)});
        i = j;
    }
    return tokens;
}

size_t nextSignificant(const Tokens& t, size_t i, size_t end)
{
    while (i < end && !isSignificant(t[i]))
        ++i;
    return i;
}

// A dotted chain of words starting at `i`: its parts and the index just after it.
struct Chain {
    std::vector<std::string_view> parts;
    size_t end = 0;
    std::string name() const
    {
        std::string out;
        for (size_t k = 0; k < parts.size(); ++k)
            out += (k ? "." : "") + upper(parts[k]);
        return out;
    }
};

Chain readChain(const Tokens& t, size_t i, size_t end)
{
    Chain chain;
    chain.parts.push_back(t[i].text);
    size_t j = i + 1;
    while (j + 1 < end && isPunct(t[j], '.') && t[j + 1].kind == Kind::Word) {
        chain.parts.push_back(t[j + 1].text);
        j += 2;
    }
    chain.end = j;
    return chain;
}

size_t matchingParen(const Tokens& t, size_t open, size_t end)
{
    int depth = 0;
    for (size_t k = open; k < end; ++k) {
        if (isPunct(t[k], '('))
            ++depth;
        else if (isPunct(t[k], ')') && --depth == 0)
            return k;
    }
    return end;
}

bool isOneOf(const Token& t, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return sameWord(t, w); });
}

class Translator {
public:
    Translator(const std::map<std::string, std::vector<int>>& functions, const Tokens& tokens)
        : m_functions(functions), t(tokens)
    {
    }

    std::string run()
    {
        std::string out;
        if (!block(out)) {
            out.clear();
            range(0, t.size(), true, out);
        }
        return out;
    }

private:
    bool registered(const std::string& name) const { return m_functions.count(name) != 0; }
    bool accepts(const std::string& name, int count) const
    {
        auto it = m_functions.find(name);
        if (it == m_functions.end())
            return false;
        return std::any_of(it->second.begin(), it->second.end(), [&](int n) { return n == -1 || n == count; });
    }

    void verbatim(size_t b, size_t e, std::string& out) const
    {
        for (size_t k = b; k < e; ++k)
            out += t[k].text;
    }

    // Translates tokens [b, e) of an expression or statement list.
    void range(size_t b, size_t e, bool statementStart, std::string& out) const
    {
        size_t i = b;
        while (i < e) {
            const Token& tok = t[i];
            if (!isSignificant(tok)) {
                out += tok.text;
                ++i;
                continue;
            }
            if (isPunct(tok, ';')) {
                out += tok.text;
                statementStart = true;
                ++i;
                continue;
            }
            const bool atStart = statementStart;
            statementStart = false;
            if (tok.kind != Kind::Word || (i > b && isPunct(t[i - 1], '.'))) {
                out += tok.text;
                ++i;
                continue;
            }
            if (atStart && sameWord(tok, "DELETE") && !(i + 1 < e && isPunct(t[i + 1], '.'))) {
                out += tok.text;
                // Only a table name follows Oracle's DELETE without FROM.
                const size_t k = nextSignificant(t, i + 1, e);
                if (k < e && (t[k].kind == Kind::Word || t[k].kind == Kind::Quoted) && !sameWord(t[k], "FROM"))
                    out += " FROM";
                ++i;
                continue;
            }
            if (atStart && sameWord(tok, "SET")) {
                if (const size_t next = setRole(i, e, out); next != i) {
                    i = next;
                    continue;
                }
            }
            const Chain chain = readChain(t, i, e);
            const std::string name = chain.name();
            const size_t after = nextSignificant(t, chain.end, e);
            const bool callFollows = after < e && isPunct(t[after], '(');
            if (chain.parts.size() >= 2 && upper(chain.parts.back()) == "NEXTVAL" && registered("NEXTVAL")) {
                const std::string sequence = name.substr(0, name.size() - std::string_view(".NEXTVAL").size());
                out += "\"NEXTVAL\"(" + quoteLiteral(sequence) + ")";
            } else if (chain.parts.size() >= 2 && registered(name) && (callFollows || accepts(name, 0))) {
                out += quoteIdent(name);
                if (!callFollows)
                    out += "()";
            } else if (chain.parts.size() == 1 && (name == "SYSDATE" || name == "USER") && registered(name)
                       && !callFollows) {
                out += quoteIdent(name) + "()";
            } else {
                verbatim(i, chain.end, out);
            }
            i = chain.end;
        }
    }

    // `SET ROLE r [IDENTIFIED BY secret]` from `i` (the SET); returns `i` when it is not that form.
    size_t setRole(size_t i, size_t e, std::string& out) const
    {
        if (!registered("SET_ROLE"))
            return i;
        size_t k = nextSignificant(t, i + 1, e);
        if (k >= e || !sameWord(t[k], "ROLE"))
            return i;
        k = nextSignificant(t, k + 1, e);
        if (k >= e || (t[k].kind != Kind::Word && t[k].kind != Kind::Quoted))
            return i;
        const std::string role = t[k].kind == Kind::Word ? upper(t[k].text) : unquote(t[k].text);
        std::string secret = "NULL";
        size_t next = k + 1;
        size_t m = nextSignificant(t, k + 1, e);
        if (m < e && sameWord(t[m], "IDENTIFIED")) {
            const size_t by = nextSignificant(t, m + 1, e);
            if (by >= e || !sameWord(t[by], "BY"))
                return i;
            const size_t s = nextSignificant(t, by + 1, e);
            if (s >= e)
                return i;
            switch (t[s].kind) {
            case Kind::Param:
            case Kind::String: secret = std::string(t[s].text); break;
            case Kind::Word:
            case Kind::Number: secret = quoteLiteral(t[s].text); break;
            case Kind::Quoted: secret = quoteLiteral(unquote(t[s].text)); break;
            default: return i;
            }
            next = s + 1;
        }
        out += "SELECT \"SET_ROLE\"(" + quoteLiteral(role) + ", " + secret + ")";
        return next;
    }

    // `BEGIN ... END;` as a whole text; false when the text is not such a block.
    bool block(std::string& out) const
    {
        const size_t n = t.size();
        const size_t first = nextSignificant(t, 0, n);
        if (first >= n || !sameWord(t[first], "BEGIN"))
            return false;
        const size_t second = nextSignificant(t, first + 1, n);
        if (second >= n || isPunct(t[second], ';')
            || isOneOf(t[second], {"TRANSACTION", "DEFERRED", "IMMEDIATE", "EXCLUSIVE"}))
            return false;
        // The closing END, optionally followed by ';' and SQL*Plus's '/'.
        size_t last = n;
        auto previousSignificant = [&](size_t from) {
            while (from > 0 && !isSignificant(t[from - 1]))
                --from;
            return from == 0 ? n : from - 1;
        };
        last = previousSignificant(n);
        if (last < n && isPunct(t[last], '/'))
            last = previousSignificant(last);
        if (last < n && isPunct(t[last], ';'))
            last = previousSignificant(last);
        if (last >= n || last <= first || !sameWord(t[last], "END"))
            return false;

        std::vector<std::string> statements;
        size_t start = first + 1;
        int depth = 0;
        for (size_t k = first + 1; k <= last; ++k) {
            if (k < last && isPunct(t[k], '('))
                ++depth;
            else if (k < last && isPunct(t[k], ')'))
                --depth;
            else if (k == last || (depth == 0 && isPunct(t[k], ';'))) {
                std::string piece;
                statement(start, k, piece);
                if (!piece.empty())
                    statements.push_back(std::move(piece));
                start = k + 1;
            }
        }
        for (size_t k = 0; k < statements.size(); ++k)
            out += (k ? "; " : "") + statements[k];
        return true;
    }

    // One statement of a block, tokens [b, e) without its ';'.
    void statement(size_t b, size_t e, std::string& out) const
    {
        b = nextSignificant(t, b, e);
        while (e > b && !isSignificant(t[e - 1]))
            --e;
        if (b >= e)
            return;
        const Token& head = t[b];
        if (sameWord(head, "NULL") && b + 1 == e)
            return;
        if (head.kind != Kind::Word
            || isOneOf(head,
                       {"INSERT", "UPDATE", "DELETE", "MERGE", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "SELECT",
                        "WITH", "REPLACE"})) {
            range(b, e, true, out);
            return;
        }
        const Chain chain = readChain(t, b, e);
        const size_t after = nextSignificant(t, chain.end, e);
        out += "SELECT " + quoteIdent(chain.name()) + "(";
        if (after >= e) {
            out += ")";
            return;
        }
        if (!isPunct(t[after], '(')) { // not a call: leave it for SQLite to report
            out.clear();
            range(b, e, true, out);
            return;
        }
        const size_t close = matchingParen(t, after, e);
        range(after + 1, close, false, out);
        out += ")";
        if (close + 1 < e)
            range(close + 1, e, false, out);
    }

    const std::map<std::string, std::vector<int>>& m_functions;
    const Tokens& t;
};

// Whether the text names `table` (upper case) anywhere, without regard to case: most texts name
// no twin, and are given back without being read token by token.
bool mentions(std::string_view sql, std::string_view table)
{
    return std::search(sql.begin(), sql.end(), table.begin(), table.end(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           })
        != sql.end();
}

bool tableExists(sqlite3* handle, const std::string& schema, const std::string& table)
{
    return sqlite3_table_column_metadata(handle, schema.c_str(), table.c_str(), nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr)
        == SQLITE_OK;
}

// The schema a name token stands for, upper case, when it is one of `schemas`; empty otherwise.
std::string schemaOf(const Token& tok, const std::vector<std::string>& schemas)
{
    if (tok.kind != Kind::Word && tok.kind != Kind::Quoted)
        return {};
    const std::string name = upper(tok.kind == Kind::Word ? std::string(tok.text) : unquote(tok.text));
    return std::find(schemas.begin(), schemas.end(), name) != schemas.end() ? name : std::string();
}

bool isName(const Token& tok) { return tok.kind == Kind::Word || tok.kind == Kind::Quoted; }
std::string nameText(const Token& tok) { return tok.kind == Kind::Word ? std::string(tok.text) : unquote(tok.text); }

// The pragmas whose argument is a table or index name, which the one file holds under its dotted name.
bool takesObjectName(std::string_view pragma)
{
    static const std::vector<std::string_view> names = {"TABLE_INFO",  "TABLE_XINFO", "INDEX_LIST", "INDEX_INFO",
                                                        "INDEX_XINFO", "FOREIGN_KEY_LIST"};
    const std::string u = upper(pragma);
    return std::find(names.begin(), names.end(), u) != names.end();
}

// The words after which a statement's clause goes on, never an alias of the table before them.
bool isClauseWord(const Token& tok)
{
    return isOneOf(tok, {"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "ON", "USING",
                         "ORDER", "GROUP", "HAVING", "LIMIT", "UNION", "EXCEPT", "INTERSECT", "WINDOW", "AS",
                         "INDEXED", "NOT", "SET", "VALUES", "DEFAULT", "RETURNING", "OUTER"});
}

class SchemaNames {
public:
    SchemaNames(const Tokens& tokens, const std::vector<std::string>& schemas, std::string context)
        : t(tokens), m_schemas(schemas), m_context(std::move(context))
    {
    }

    std::string run()
    {
        std::string out;
        const size_t n = t.size();
        size_t i = 0;
        while (i < n) {
            const size_t head = nextSignificant(t, i, n);
            verbatim(i, head, out);
            if (head >= n)
                break;
            i = statement(head, out);
        }
        return out;
    }

private:
    void verbatim(size_t b, size_t e, std::string& out) const
    {
        for (size_t k = b; k < e; ++k)
            out += t[k].text;
    }
    size_t next(size_t i) const { return nextSignificant(t, i, t.size()); }
    bool dotAt(size_t i) const { return i < t.size() && isPunct(t[i], '.'); }

    static std::string dotted(const std::string& schema, const std::string& name)
    {
        return quoteIdent(schema + "." + name);
    }

    // One statement from `b` (its first significant token) to just after its ';'; returns where
    // the next one begins.
    size_t statement(size_t b, std::string& out)
    {
        if (sameWord(t[b], "PRAGMA"))
            return pragma(b, out);
        const size_t n = t.size();
        bool trigger = false, index = false;
        size_t createdName = n; // an unqualified name the context's schema owns
        const std::string context = created(b, trigger, index, createdName);
        enum class Place { None, Table, FromList };
        Place place = Place::None; // what the next name is
        int depth = 0; // BEGIN ... END of a trigger's body, CASE ... END inside it
        bool headOn = !context.empty() && (trigger || index); // the ON of CREATE INDEX or TRIGGER
        size_t i = b;
        while (i < n) {
            const Token& tok = t[i];
            if (!isSignificant(tok)) {
                out += tok.text;
                ++i;
                continue;
            }
            if (isPunct(tok, ';') && depth == 0) {
                out += tok.text;
                return i + 1;
            }
            if (trigger && (sameWord(tok, "BEGIN") || sameWord(tok, "CASE")))
                ++depth;
            else if (trigger && sameWord(tok, "END") && depth > 0)
                --depth;
            const Place here = place;
            place = Place::None;
            if (i == createdName) {
                out += dotted(context, nameText(tok));
                ++i;
                continue;
            }
            const bool previousDot = i > 0 && isPunct(t[i - 1], '.');
            if (!previousDot && isName(tok)) {
                if (dotAt(i + 1) && i + 2 < n && isName(t[i + 2])) {
                    if (const std::string schema = schemaOf(tok, m_schemas); !schema.empty()) {
                        const std::string name = nameText(t[i + 2]);
                        if (upper(name) == "SQLITE_MASTER" || upper(name) == "SQLITE_SCHEMA")
                            i = master(schema, i + 3, out);
                        else {
                            out += dotted(schema, name);
                            i += 3;
                        }
                        continue;
                    }
                } else if (!context.empty() && here != Place::None && !dotAt(i + 1)) {
                    const size_t after = next(i + 1);
                    const bool call = here == Place::FromList && after < n && isPunct(t[after], '(');
                    if (!call) {
                        out += dotted(context, nameText(tok));
                        ++i;
                        continue;
                    }
                }
            }
            if (!context.empty() && tok.kind == Kind::Word) {
                if (isOneOf(tok, {"REFERENCES", "INTO"}))
                    place = Place::Table;
                else if (isOneOf(tok, {"FROM", "JOIN"}))
                    place = Place::FromList;
                else if (sameWord(tok, "UPDATE") && trigger && depth > 0)
                    place = Place::Table;
                else if (sameWord(tok, "ON") && headOn) {
                    place = Place::Table;
                    headOn = false;
                }
            }
            out += tok.text;
            ++i;
        }
        return i;
    }

    // The schema of the object a CREATE (or ALTER TABLE) at `b` makes or changes: the one named
    // before its name, or the context's for an unqualified one (a stored text of an attached
    // schema), whose name's token `name` then tells; empty for any other statement.
    std::string created(size_t b, bool& trigger, bool& index, size_t& name) const
    {
        const size_t n = t.size();
        size_t k = b;
        if (sameWord(t[b], "ALTER")) {
            k = next(b + 1);
            if (k >= n || !sameWord(t[k], "TABLE"))
                return {};
        } else {
            if (!sameWord(t[b], "CREATE"))
                return {};
            k = next(b + 1);
            while (k < n && isOneOf(t[k], {"UNIQUE", "TEMP", "TEMPORARY", "VIRTUAL"})) {
                if (isOneOf(t[k], {"TEMP", "TEMPORARY"}))
                    return {};
                k = next(k + 1);
            }
            if (k >= n || !isOneOf(t[k], {"TABLE", "INDEX", "VIEW", "TRIGGER"}))
                return {};
            trigger = sameWord(t[k], "TRIGGER");
            index = sameWord(t[k], "INDEX");
        }
        k = next(k + 1);
        if (k < n && sameWord(t[k], "IF"))
            k = next(next(next(k + 1) + 1)); // IF NOT EXISTS
        if (k >= n || !isName(t[k]))
            return {};
        if (dotAt(k + 1))
            return schemaOf(t[k], m_schemas);
        if (!m_context.empty())
            name = k;
        return m_context;
    }

    // `PRAGMA schema.name[(argument) | = value]` of a schema of the list: the one file's pragma,
    // an object argument read as its dotted name.
    size_t pragma(size_t b, std::string& out)
    {
        const size_t n = t.size();
        const size_t k = next(b + 1);
        size_t i = b;
        const std::string schema =
            k + 2 < n && dotAt(k + 1) && isName(t[k + 2]) ? schemaOf(t[k], m_schemas) : std::string();
        if (!schema.empty()) {
            verbatim(b, k, out);
            out += "main.";
            out += t[k + 2].text;
            i = k + 3;
            const size_t open = next(i);
            if (open < n && isPunct(t[open], '(') && takesObjectName(nameText(t[k + 2]))) {
                const size_t arg = next(open + 1);
                if (arg < n && (isName(t[arg]) || t[arg].kind == Kind::String)) {
                    verbatim(i, arg, out);
                    out += dotted(schema, t[arg].kind == Kind::String ? unquote(t[arg].text) : nameText(t[arg]));
                    i = arg + 1;
                }
            }
        }
        while (i < n && !isPunct(t[i], ';'))
            out += t[i++].text;
        if (i < n)
            out += t[i++].text;
        return i;
    }

    // `schema.sqlite_master`, its name at `after`: the one file's entries of that schema, named
    // as the schema's own file named them. An alias after it stays; without one it is the
    // table's own name.
    size_t master(const std::string& schema, size_t after, std::string& out) const
    {
        const std::string prefix = schema + ".";
        const std::string from = std::to_string(prefix.size() + 1);
        out += "(SELECT type, substr(name, " + from + ") AS name, substr(tbl_name, " + from
            + ") AS tbl_name, rootpage, sql FROM main.sqlite_master WHERE substr(name, 1, "
            + std::to_string(prefix.size()) + ") = " + quoteLiteral(prefix) + ")";
        const size_t k = next(after);
        const bool aliased = k < t.size() && isName(t[k]) && !(t[k].kind == Kind::Word && isClauseWord(t[k]));
        const bool as = k < t.size() && sameWord(t[k], "AS");
        if (!aliased && !as)
            out += " AS sqlite_master";
        return after;
    }

    const Tokens& t;
    const std::vector<std::string>& m_schemas;
    std::string m_context;
};

} // namespace

std::string withTempTwins(sqlite3* handle, std::string_view sql, const std::vector<std::string>& tables)
{
    std::vector<std::string> named;
    for (const std::string& name : tables)
        if (const auto dot = name.find('.'); dot != std::string::npos && mentions(sql, name.substr(dot + 1)))
            named.push_back(name);
    if (named.empty())
        return std::string(sql);
    const Tokens t = tokenize(sql);
    std::string out;
    bool statementStart = true, definition = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        if (isSignificant(tok) && statementStart) {
            definition = isOneOf(tok, {"CREATE", "DROP", "ALTER"});
            statementStart = false;
        }
        if (isPunct(tok, ';'))
            statementStart = true;
        if (!definition && tok.kind == Kind::Word && i + 2 < t.size() && isPunct(t[i + 1], '.')
            && t[i + 2].kind == Kind::Word && !(i > 0 && isPunct(t[i - 1], '.'))) {
            const std::string schema = upper(tok.text), table = upper(t[i + 2].text);
            if (std::find(named.begin(), named.end(), schema + "." + table) != named.end()
                && tableExists(handle, "main", schema + "." + table) && tableExists(handle, "temp", table)) {
                out += "temp";
                continue;
            }
        }
        out += tok.text;
    }
    return out;
}

std::string withSchemaNames(std::string_view sql, const std::vector<std::string>& schemas, std::string_view context)
{
    if (schemas.empty())
        return std::string(sql);
    bool named = !context.empty();
    for (size_t k = 0; k < schemas.size() && !named; ++k)
        named = mentions(sql, schemas[k] + ".") || mentions(sql, schemas[k] + "\".");
    if (!named)
        return std::string(sql);
    const Tokens tokens = tokenize(sql);
    std::string upperContext = upper(context);
    return SchemaNames(tokens, schemas, std::move(upperContext)).run();
}

OracleDialect::OracleDialect(sqlite3* handle) : m_handle(handle) { refresh(); }

void OracleDialect::refresh()
{
    std::map<std::string, std::vector<int>> functions;
    if (m_handle) {
        try {
            Statement list(m_handle, "SELECT name, narg FROM pragma_function_list WHERE builtin = 0");
            list.open();
            while (list.next())
                functions[upper(list.cell(0).toString().toStdString())].push_back(
                    static_cast<int>(list.cell(1).toInt64()));
        } catch (const EDatabaseError& e) {
            // Without the names every dotted call would stay untranslated and fail later, far away.
            throw EDatabaseError("Não foi possível ler as rotinas registradas no banco de dados: "
                                     + std::string(e.what()),
                                 e.code(), e.technical());
        }
    }
    std::vector<std::string> twins;
    if (m_handle) {
        try {
            // The one file names a schema's table "SCHEMA.TABLE"; its twin in temp is "TABLE".
            Statement list(m_handle,
                           "SELECT upper(f.name) FROM pragma_table_list f"
                           " JOIN pragma_table_list t ON upper(f.name) LIKE '%.' || upper(t.name)"
                           " WHERE t.schema = 'temp' AND t.type = 'virtual' AND f.schema = 'main'"
                           " AND f.type = 'virtual'");
            list.open();
            while (list.next())
                twins.push_back(list.cell(0).toString().toStdString());
        } catch (const EDatabaseError& e) {
            throw EDatabaseError("Não foi possível ler as tabelas da sessão no banco de dados: " + std::string(e.what()),
                                 e.code(), e.technical());
        }
    }
    m_functions = std::move(functions);
    m_twins = std::move(twins);
    m_schemas = schemasOf(m_handle);
}

bool OracleDialect::isRegistered(std::string_view name) const { return m_functions.count(upper(name)) != 0; }

std::string OracleDialect::translate(std::string_view oracleSql) const
{
    const Tokens tokens = tokenize(oracleSql);
    std::string sqlite = Translator(m_functions, tokens).run();
    if (!m_twins.empty())
        sqlite = withTempTwins(m_handle, sqlite, m_twins);
    return withSchemaNames(sqlite, m_schemas);
}

} // namespace db
