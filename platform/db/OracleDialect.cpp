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

// The words that may follow a table of a FROM list, an UPDATE or a DELETE and are no alias of it.
bool isClauseWord(const Token& tok)
{
    return isOneOf(tok, {"WHERE", "JOIN",   "INNER",     "LEFT",      "RIGHT",  "FULL",    "CROSS",  "NATURAL",
                         "ON",    "USING",  "ORDER",     "GROUP",     "HAVING", "LIMIT",   "UNION",  "EXCEPT",
                         "INTERSECT", "WINDOW", "AS",    "INDEXED",   "NOT",    "SET",     "VALUES", "DEFAULT",
                         "RETURNING", "OUTER", "SELECT", "FROM",      "END",    "THEN"});
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Reads the statements one by one. Within each, a name's place decides what it is: after FROM,
// JOIN, a comma of a FROM list, UPDATE [OR ...], INTO, REFERENCES, IN or the ON of CREATE INDEX
// or TRIGGER it is a table; elsewhere a dotted name is `table.column` or `schema.table.column`.
class SchemaNames {
public:
    SchemaNames(const Tokens& tokens, const std::vector<std::string>& schemas, std::string context,
                std::string_view sql)
        : t(tokens), m_schemas(schemas), m_context(std::move(context)), m_sql(sql)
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
    struct Edit {
        size_t b, e; // tokens replaced; none when b == e (an insertion before b)
        std::string text;
    };
    using Edits = std::vector<Edit>;

    // What a table's place lets it be.
    enum class Place { None, From, Update, Delete, Insert, Fixed };

    // The part of a statement whose tables share one scope of names: a statement, or the head or
    // one statement of a trigger's body.
    struct Unit {
        std::string schema; // the schema of bare table names (the object created), if any
        bool triggerBody = false; // DML targets take no alias
        bool head = false; // a trigger's head: UPDATE, INSERT and DELETE there are its events
        bool headOn = false; // the first ON names the index's or trigger's table
        std::string renamedIn; // ALTER TABLE of this schema: RENAME TO names its table
        size_t skip = size_t(-1); // the created object's name, translated by the statement
    };

    // A schema's table standing at a table's place.
    struct Ref {
        size_t b, e;
        std::string schema, name, key; // key: the name upper case
        std::string_view written; // the name's token as written
        bool aliased, aliasable, counted, master;
    };

    // A dotted name: its parts' tokens, and the token after it.
    struct Dotted {
        std::vector<size_t> parts;
        size_t end;
    };

    void verbatim(size_t b, size_t e, std::string& out) const
    {
        for (size_t k = b; k < e; ++k)
            out += t[k].text;
    }
    size_t next(size_t i, size_t e) const { return nextSignificant(t, i, e); }
    size_t next(size_t i) const { return nextSignificant(t, i, t.size()); }
    bool dotAt(size_t i) const { return i < t.size() && isPunct(t[i], '.'); }

    static std::string dotted(const std::string& schema, const std::string& name)
    {
        return quoteIdent(schema + "." + name);
    }

    [[noreturn]] void refuse(const std::string& what, const std::string& why) const
    {
        throw EDatabaseError("O nome " + what + " do comando não pode ser lido no arquivo do banco de dados: " + why,
                             0, std::string(m_sql));
    }

    // The dotted name from `k`; blanks and comments may stand around its dots.
    Dotted dottedAt(size_t k, size_t e) const
    {
        Dotted d{{k}, k + 1};
        while (true) {
            const size_t dot = next(d.end, e);
            if (dot >= e || !isPunct(t[dot], '.'))
                break;
            const size_t part = next(dot + 1, e);
            if (part >= e || !isName(t[part]))
                break;
            d.parts.push_back(part);
            d.end = part + 1;
        }
        return d;
    }

    // A quoted name the one file already holds ("KAVRO_FIS.EMPRESA"): read as written.
    bool isOneFileName(const Token& tok) const
    {
        if (tok.kind != Kind::Quoted)
            return false;
        const std::string name = unquote(tok.text);
        const size_t dot = name.find('.');
        return dot != std::string::npos && contains(m_schemas, upper(name.substr(0, dot)));
    }

    // One statement from `b` (its first significant token) to just after its ';'; returns where
    // the next one begins.
    size_t statement(size_t b, std::string& out)
    {
        if (sameWord(t[b], "PRAGMA"))
            return pragma(b, out);
        const size_t n = t.size();
        bool trigger = false, index = false, alter = false;
        size_t createdName = n; // an unqualified name the context's schema owns
        const std::string schema = created(b, trigger, index, alter, createdName);
        Edits edits;
        Unit unit;
        unit.schema = schema;
        if (createdName < n) {
            edits.push_back({createdName, createdName + 1, dotted(schema, nameText(t[createdName]))});
            unit.skip = createdName;
        }
        size_t end = b;
        if (trigger) {
            // CREATE TRIGGER ... BEGIN s1; s2; ... END: the head and each statement of the body.
            size_t begin = b;
            while (begin < n && !sameWord(t[begin], "BEGIN") && !isPunct(t[begin], ';'))
                ++begin;
            Unit head = unit;
            head.head = head.headOn = true;
            scan(b, begin, head, edits);
            Unit body;
            body.schema = schema;
            body.triggerBody = true;
            size_t from = begin + 1;
            int cases = 0;
            end = begin;
            // Without a body the statement ends at its ';', and SQLite says what is wrong.
            for (size_t k = begin + 1; begin < n && sameWord(t[begin], "BEGIN") && k < n; ++k) {
                if (sameWord(t[k], "CASE"))
                    ++cases;
                else if (sameWord(t[k], "END") && cases > 0)
                    --cases;
                else if (sameWord(t[k], "END") || isPunct(t[k], ';')) {
                    scan(from, k, body, edits);
                    from = k + 1;
                    end = k + 1;
                    if (sameWord(t[k], "END"))
                        break;
                }
                end = k + 1;
            }
            while (end < n && !isPunct(t[end], ';'))
                ++end;
        } else {
            while (end < n && !isPunct(t[end], ';'))
                ++end;
            unit.headOn = index;
            if (alter)
                unit.renamedIn = schema;
            scan(b, end, unit, edits);
        }
        apply(b, end, edits, out);
        if (end < n)
            out += t[end++].text;
        return end;
    }

    void apply(size_t b, size_t e, Edits& edits, std::string& out) const
    {
        std::stable_sort(edits.begin(), edits.end(), [](const Edit& x, const Edit& y) {
            return x.b < y.b || (x.b == y.b && x.e == x.b && y.e != y.b);
        });
        size_t k = b;
        for (const Edit& edit : edits) {
            if (edit.b < k)
                continue; // inside a text already replaced
            verbatim(k, edit.b, out);
            out += edit.text;
            k = edit.e;
        }
        verbatim(k, e, out);
    }

    // Finds the tables and dotted names of tokens [b, e), then decides how each reads.
    void scan(size_t b, size_t e, const Unit& u, Edits& edits)
    {
        struct Level {
            bool from = false; // inside a FROM list: a comma starts a table
            bool with = false; // inside a WITH list: a comma starts a table expression
        };
        std::vector<Level> levels(1);
        std::vector<Ref> refs;
        std::vector<Dotted> names;
        std::vector<std::string> others; // names in scope that are no schema's table: aliases, CTEs, other tables
        std::vector<std::string> ctes;
        Place place = Place::None;
        bool cte = false, headOn = u.headOn;
        size_t prev = e, before = e; // the previous significant tokens
        size_t k = b;
        while (k < e) {
            if (!isSignificant(t[k])) {
                ++k;
                continue;
            }
            const Token& tok = t[k];
            const Place here = place;
            place = Place::None;
            size_t last = k; // the last token this step reads
            if (k == u.skip) {
            } else if (isPunct(tok, '(')) {
                const size_t in = next(k + 1, e);
                // A parenthesized join: its first table is at a table's place too.
                const bool join = here == Place::From && in < e && isName(t[in])
                    && !isOneOf(t[in], {"SELECT", "WITH", "VALUES"});
                levels.push_back({join, false});
                if (join)
                    place = Place::From;
            } else if (isPunct(tok, ')')) {
                if (levels.size() > 1)
                    levels.pop_back();
                if (const size_t alias = aliasAfter(k + 1, e, false); alias < e)
                    others.push_back(upper(nameText(t[alias])));
            } else if (isPunct(tok, ',')) {
                if (levels.back().from)
                    place = Place::From;
                else if (levels.back().with)
                    cte = true;
            } else if (isName(tok) && !(prev < e && isPunct(t[prev], '.'))) {
                if (cte && sameWord(tok, "RECURSIVE")) {
                } else if (cte) {
                    ctes.push_back(upper(nameText(tok)));
                    others.push_back(ctes.back());
                    cte = false;
                } else if (here == Place::Update && sameWord(tok, "OR")) {
                    last = next(k + 1, e); // UPDATE OR IGNORE ...: the table comes after
                    place = Place::Update;
                } else if (here != Place::None && !isOneOf(tok, {"SELECT", "WITH", "VALUES"})) {
                    last = table(k, e, here, u, ctes, refs, others, edits);
                } else if (const Dotted d = dottedAt(k, e); d.parts.size() >= 2) {
                    names.push_back(d);
                    last = d.parts.back();
                } else if (tok.kind == Kind::Word) {
                    const bool distinct = prev < e && sameWord(t[prev], "DISTINCT") && before < e
                        && isOneOf(t[before], {"IS", "NOT"});
                    if (sameWord(tok, "FROM") && !distinct) {
                        place = prev < e && sameWord(t[prev], "DELETE") ? Place::Delete : Place::From;
                        levels.back().from = true;
                    } else if (sameWord(tok, "JOIN"))
                        place = Place::From;
                    else if (sameWord(tok, "UPDATE") && !u.head && !(prev < e && isOneOf(t[prev], {"ON", "DO"})))
                        place = Place::Update;
                    else if (sameWord(tok, "INTO") && !u.head)
                        place = Place::Insert;
                    else if (sameWord(tok, "REFERENCES"))
                        place = Place::Fixed;
                    else if (sameWord(tok, "ON") && headOn) {
                        place = Place::Fixed;
                        headOn = false;
                    } else if (sameWord(tok, "IN")) {
                        const size_t in = next(k + 1, e);
                        if (in < e && isName(t[in]))
                            place = Place::Fixed; // `x IN table`
                    } else if (sameWord(tok, "WITH")) {
                        levels.back().with = true;
                        cte = true;
                    } else if (sameWord(tok, "RENAME") && !u.renamedIn.empty()) {
                        const size_t to = next(k + 1, e);
                        const size_t name = to < e && sameWord(t[to], "TO") ? next(to + 1, e) : e;
                        if (name < e && isName(t[name]) && !isOneFileName(t[name])) {
                            edits.push_back({name, name + 1, dotted(u.renamedIn, nameText(t[name]))});
                            last = name;
                        }
                    } else if (isOneOf(tok, {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "WINDOW", "UNION", "EXCEPT",
                                             "INTERSECT", "RETURNING", "VALUES", "SELECT", "SET"})) {
                        levels.back().from = false;
                        levels.back().with = false;
                    }
                }
            }
            before = prev;
            prev = last;
            k = last + 1;
        }
        decide(refs, names, others, edits);
    }

    // The alias after a table or a subquery whose text goes on at `k`: its token, or `e`.
    size_t aliasAfter(size_t k, size_t e, bool onlyWithAs) const
    {
        const size_t j = next(k, e);
        if (j >= e)
            return e;
        if (sameWord(t[j], "AS")) {
            const size_t alias = next(j + 1, e);
            return alias < e && isName(t[alias]) ? alias : e;
        }
        if (onlyWithAs)
            return e;
        if (t[j].kind == Kind::Quoted || (t[j].kind == Kind::Word && !isClauseWord(t[j])))
            return j;
        return e;
    }

    // The table at `k`, at place `place`; returns its last token.
    size_t table(size_t k, size_t e, Place place, const Unit& u, const std::vector<std::string>& ctes,
                 std::vector<Ref>& refs, std::vector<std::string>& others, Edits& edits) const
    {
        const Dotted d = dottedAt(k, e);
        const size_t after = next(d.end, e);
        if (place == Place::From && after < e && isPunct(t[after], '(')) { // a table-valued function
            if (d.parts.size() <= 2)
                pragmaCall(d, after, e, edits);
            return d.parts.back();
        }
        const size_t last = d.parts.back();
        std::string schema;
        if (d.parts.size() == 2)
            schema = schemaOf(t[k], m_schemas);
        else if (d.parts.size() == 1 && !u.schema.empty() && !isOneFileName(t[k])
                 && !contains(ctes, upper(nameText(t[k]))))
            schema = u.schema;
        const bool aliasPlace = place == Place::From || place == Place::Update || place == Place::Delete;
        const size_t alias = place == Place::Fixed || d.parts.size() > 2
            ? e
            : aliasAfter(d.end, e, !aliasPlace);
        if (alias < e)
            others.push_back(upper(nameText(t[alias])));
        if (schema.empty() || d.parts.size() > 2) {
            if (alias >= e)
                others.push_back(upper(nameText(t[last])));
            return last;
        }
        const std::string name = nameText(t[last]);
        const std::string key = upper(name);
        refs.push_back({k, d.end, schema, name, key, t[last].text, alias < e,
                        place != Place::Fixed && !u.triggerBody, place != Place::Fixed,
                        key == "SQLITE_MASTER" || key == "SQLITE_SCHEMA"});
        // INDEXED BY names an index of the table's schema.
        size_t j = next(alias < e ? alias + 1 : d.end, e);
        if (j < e && sameWord(t[j], "INDEXED") && (j = next(j + 1, e)) < e && sameWord(t[j], "BY")
            && (j = next(j + 1, e)) < e && isName(t[j]) && !dotAt(next(j + 1)) && !isOneFileName(t[j]))
            edits.push_back({j, j + 1, dotted(schema, nameText(t[j]))});
        return last;
    }

    // `pragma_x(object[, 'schema'])` or `schema.pragma_x(object)` for a schema of the list: the
    // one file's pragma of the object's dotted name.
    void pragmaCall(const Dotted& d, size_t open, size_t e, Edits& edits) const
    {
        const std::string function = upper(nameText(t[d.parts.back()]));
        if (function.rfind("PRAGMA_", 0) != 0 || !takesObjectName(function.substr(7)))
            return;
        const size_t close = matchingParen(t, open, e);
        std::vector<std::pair<size_t, size_t>> args; // tokens of each argument, blanks aside
        size_t from = open + 1;
        int depth = 0;
        for (size_t k = open + 1; k <= close && k < e; ++k) {
            if (isPunct(t[k], '('))
                ++depth;
            else if (isPunct(t[k], ')') && depth > 0)
                --depth;
            else if (k == close || (depth == 0 && isPunct(t[k], ','))) {
                size_t b = next(from, k), last = k;
                while (last > b && !isSignificant(t[last - 1]))
                    --last;
                if (b < last)
                    args.push_back({b, last});
                from = k + 1;
            }
        }
        std::string schema;
        if (d.parts.size() == 2)
            schema = schemaOf(t[d.parts[0]], m_schemas);
        else if (args.size() == 2 && args[1].second == args[1].first + 1 && t[args[1].first].kind == Kind::String)
            schema = schemaOf(Token{Kind::Quoted, t[args[1].first].text}, m_schemas);
        if (schema.empty() || args.empty() || close >= e)
            return;
        if (d.parts.size() == 2)
            edits.push_back({d.parts[0], d.parts[1], ""});
        const auto [argB, argE] = args[0];
        if (argE == argB + 1 && t[argB].kind == Kind::String)
            edits.push_back({argB, argE, quoteLiteral(schema + "." + unquote(t[argB].text))});
        else {
            edits.push_back({argB, argB, quoteLiteral(schema + ".") + " || ("});
            edits.push_back({argE, argE, ")"});
        }
        if (args.size() >= 2)
            edits.push_back({args[1].first, args[1].second, "'main'"});
        else
            edits.push_back({close, close, ", 'main'"});
    }

    // How the schemas' tables and the dotted names of a unit read. A table's own name used as a
    // qualifier (`EMPRESA.CODIGO`) becomes its alias (`"KAVRO_FIS.EMPRESA" AS EMPRESA`); where no
    // alias may stand (a trigger's UPDATE, INSERT or DELETE), the qualifier becomes the dotted name.
    void decide(const std::vector<Ref>& refs, const std::vector<Dotted>& names, const std::vector<std::string>& others,
                Edits& edits) const
    {
        struct Named {
            std::string key;
            std::vector<std::string> schemas;
            bool used = false, unaliasable = false;
        };
        std::vector<Named> named; // the bare names of unaliased schema tables qualifiers may use
        const auto find = [&](const std::string& key) -> Named* {
            for (Named& n : named)
                if (n.key == key)
                    return &n;
            return nullptr;
        };
        for (const Ref& r : refs) {
            if (!r.counted || r.aliased || r.master)
                continue;
            Named* n = find(r.key);
            if (!n) {
                named.push_back({r.key, {}, false, false});
                n = &named.back();
            }
            if (!contains(n->schemas, r.schema))
                n->schemas.push_back(r.schema);
            n->unaliasable = n->unaliasable || !r.aliasable;
        }
        for (const Dotted& d : names)
            if (d.parts.size() == 2)
                if (Named* n = find(upper(nameText(t[d.parts[0]]))))
                    n->used = true;
        const auto conflicted = [&](const Named& n) { return n.schemas.size() > 1 || contains(others, n.key); };
        const auto qualifier = [&](const Dotted& d) {
            std::string text;
            for (size_t k = d.parts.front(); k < d.end; ++k)
                text += t[k].text;
            return text;
        };
        for (const Dotted& d : names) {
            const size_t first = d.parts[0];
            const std::string firstKey = upper(nameText(t[first]));
            if (const Named* n = find(firstKey); n && n->used && d.parts.size() == 2) {
                if (!n->unaliasable)
                    continue; // the alias reads it
                if (conflicted(*n))
                    refuse(qualifier(d), nameText(t[first]) + " nomeia mais de uma tabela do comando");
                edits.push_back({first, first + 1, dotted(n->schemas.front(), nameText(t[first]))});
                continue;
            }
            const std::string schema = schemaOf(t[first], m_schemas);
            if (schema.empty())
                continue;
            const size_t table = d.parts[1];
            if (d.parts.size() == 2) {
                // `alias.column` of an alias named like a schema stays.
                if (contains(others, firstKey) || find(firstKey))
                    continue;
                const std::string key = upper(nameText(t[table]));
                if (key == "SQLITE_MASTER" || key == "SQLITE_SCHEMA")
                    edits.push_back({first, d.end, master(schema, d.end)});
                else
                    edits.push_back({first, table + 1, dotted(schema, nameText(t[table]))});
                continue;
            }
            // schema.table.column
            const Named* n = find(upper(nameText(t[table])));
            if (n && n->used && !n->unaliasable && d.parts.size() == 3 && contains(n->schemas, schema)) {
                if (conflicted(*n))
                    refuse(qualifier(d), nameText(t[table]) + " nomeia mais de uma tabela do comando");
                edits.push_back({first, table, ""});
            } else
                edits.push_back({first, table + 1, dotted(schema, nameText(t[table]))});
        }
        for (const Ref& r : refs) {
            if (r.master) {
                edits.push_back({r.b, r.e, masterSelect(r.schema) + (r.aliased ? "" : " AS sqlite_master")});
                continue;
            }
            std::string text = dotted(r.schema, r.name);
            if (const Named* n = find(r.key); r.counted && !r.aliased && n && n->used && !n->unaliasable)
                text += " AS " + std::string(r.written);
            edits.push_back({r.b, r.e, std::move(text)});
        }
    }

    // The schema of the object a CREATE (or ALTER TABLE) at `b` makes or changes: the one named
    // before its name, or the context's for an unqualified one (a stored text of an attached
    // schema), whose name's token `name` then tells; empty for any other statement.
    std::string created(size_t b, bool& trigger, bool& index, bool& alter, size_t& name) const
    {
        const size_t n = t.size();
        size_t k = b;
        bool temp = false;
        if (sameWord(t[b], "ALTER")) {
            k = next(b + 1);
            if (k >= n || !sameWord(t[k], "TABLE"))
                return {};
            alter = true;
        } else {
            if (!sameWord(t[b], "CREATE"))
                return {};
            k = next(b + 1);
            while (k < n && isOneOf(t[k], {"UNIQUE", "TEMP", "TEMPORARY", "VIRTUAL"})) {
                temp = temp || isOneOf(t[k], {"TEMP", "TEMPORARY"});
                k = next(k + 1);
            }
            if (k >= n || !isOneOf(t[k], {"TABLE", "INDEX", "VIEW", "TRIGGER"}))
                return {};
            trigger = sameWord(t[k], "TRIGGER");
            index = sameWord(t[k], "INDEX");
        }
        if (temp)
            return {};
        k = next(k + 1);
        if (k < n && sameWord(t[k], "IF"))
            k = next(next(next(k + 1) + 1)); // IF NOT EXISTS
        if (k >= n || !isName(t[k]))
            return {};
        if (const size_t dot = next(k + 1); dot < n && isPunct(t[dot], '.'))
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
        size_t end = b;
        while (end < n && !isPunct(t[end], ';'))
            ++end;
        Edits edits;
        const size_t k = next(b + 1, end);
        const Dotted d = k < end && isName(t[k]) ? dottedAt(k, end) : Dotted{{k}, k};
        const std::string schema = d.parts.size() == 2 ? schemaOf(t[k], m_schemas) : std::string();
        if (!schema.empty()) {
            edits.push_back({k, k + 1, "main"});
            const size_t open = next(d.end, end);
            if (open < end && isPunct(t[open], '(') && takesObjectName(nameText(t[d.parts[1]]))) {
                const size_t arg = next(open + 1, end);
                if (arg < end && (isName(t[arg]) || t[arg].kind == Kind::String))
                    edits.push_back({arg, arg + 1,
                                     dotted(schema, t[arg].kind == Kind::String ? unquote(t[arg].text)
                                                                                 : nameText(t[arg]))});
            }
        }
        apply(b, end, edits, out);
        if (end < n)
            out += t[end++].text;
        return end;
    }

    // The one file's entries of a schema, named as the schema's own file named them: SQLite's
    // indexes of its tables' keys too ("sqlite_autoindex_SCHEMA.TABLE_1" there, "sqlite_autoindex_TABLE_1" here).
    static std::string masterSelect(const std::string& schema)
    {
        const std::string prefix = schema + ".";
        const std::string automatic = "sqlite_autoindex_";
        const std::string size = std::to_string(prefix.size());
        const std::string from = std::to_string(prefix.size() + 1);
        const std::string own = "substr(name, 1, " + size + ") = " + quoteLiteral(prefix);
        return "(SELECT type, CASE WHEN " + own + " THEN substr(name, " + from + ") ELSE " + quoteLiteral(automatic)
            + " || substr(name, " + std::to_string(automatic.size() + prefix.size() + 1) + ") END AS name, substr(tbl_name, "
            + from + ") AS tbl_name, rootpage, sql FROM main.sqlite_master WHERE " + own + " OR substr(name, 1, "
            + std::to_string(automatic.size() + prefix.size()) + ") = " + quoteLiteral(automatic + prefix) + ")";
    }

    // `schema.sqlite_master` where no table's place was seen, its text going on at `after`: an
    // alias after it stays; without one it is the table's own name.
    std::string master(const std::string& schema, size_t after) const
    {
        const size_t k = next(after);
        const bool aliased = k < t.size() && isName(t[k]) && !(t[k].kind == Kind::Word && isClauseWord(t[k]));
        const bool as = k < t.size() && sameWord(t[k], "AS");
        return masterSelect(schema) + (aliased || as ? "" : " AS sqlite_master");
    }

    const Tokens& t;
    const std::vector<std::string>& m_schemas;
    std::string m_context;
    std::string_view m_sql;
};

// Whether `sql` may name a schema of the list: one of their names before a dot (blanks or a
// closing quote between), or a pragma function; the other texts are given back unread.
bool namesSchemas(std::string_view sql, const std::vector<std::string>& schemas)
{
    const auto same = [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; };
    for (const std::string& schema : schemas) {
        auto at = sql.begin();
        while ((at = std::search(at, sql.end(), schema.begin(), schema.end(), same)) != sql.end()) {
            const bool start = at == sql.begin() || !isIdentChar(static_cast<unsigned char>(*(at - 1)));
            at += static_cast<std::ptrdiff_t>(schema.size());
            if (!start || (at != sql.end() && isIdentChar(static_cast<unsigned char>(*at))))
                continue;
            auto k = at;
            if (k != sql.end() && *k == '"')
                ++k;
            while (k != sql.end() && std::isspace(static_cast<unsigned char>(*k)))
                ++k;
            if (k != sql.end() && *k == '.')
                return true;
        }
    }
    return mentions(sql, "PRAGMA_");
}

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
    if (context.empty() && !namesSchemas(sql, schemas))
        return std::string(sql);
    const Tokens tokens = tokenize(sql);
    return SchemaNames(tokens, schemas, upper(context), sql).run();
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
