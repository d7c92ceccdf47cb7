// The registry of bank rule classes and the dispatch to them.
#include "bankslips/core/BankRegistry.h"

#include "bankslips/core/FieldText.h"

namespace bankslips {

namespace {

// The number of three ASCII digits; -1 for anything else.
int codeNumber(const char16_t* code)
{
    int number = 0;
    for (int i = 0; i < 3; ++i) {
        // Unsigned, so a character below '0' wraps to a huge value and the single comparison with
        // 9 rejects both sides.
        const unsigned digit = code[i] - u'0';
        if (digit > 9)
            return -1;
        number = number * 10 + static_cast<int>(digit);
    }
    return number;
}

} // namespace

BankRegistry& BankRegistry::instance()
{
    static BankRegistry registry;
    return registry;
}

void BankRegistry::RegisterClass(BankRuleClass ruleClass)
{
    // Two registrations count as the same class when their create functions are the same; the
    // hooks are not compared.
    if (const BankRuleClass* known = FindClass(ruleClass.name)) {
        if (known->create == ruleClass.create)
            return;
        throw core::Error(FormatarMensagem("A class named %s already exists", {ruleClass.name}).toStdString());
    }
    // Each class sits in its own allocation because both indexes keep raw pointers to it, which
    // must survive the vector growing. The argument is moved from here, so the name is read from
    // the stored class afterwards.
    m_classes.push_back(std::make_unique<BankRuleClass>(std::move(ruleClass)));
    const BankRuleClass* added = m_classes.back().get();
    m_byName.emplace(added->name, added);
    const QString& name = added->name;
    // 11 is the 8 letters of the prefix plus three characters: "TqxBanco756" also fills slot 756,
    // while a name ending in letters is found by name alone.
    if (name.size() == 11 && name.startsWith(u"TqxBanco")) {
        const QStringView code = QStringView(name).sliced(8);
        if (const int number = codeNumber(code.utf16()); number >= 0)
            m_byCode[static_cast<std::size_t>(number)] = added;
    }
}

const BankRuleClass* BankRegistry::FindClass(QStringView name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

const BankRuleClass* BankRegistry::FindBankClass(const Code3& code3) const
{
    // For a numeric code the slot is the whole answer, null included, since RegisterClass fills it
    // together with the name map.
    if (const int number = codeNumber(code3.digits); number >= 0)
        return m_byCode[static_cast<std::size_t>(number)];
    // There is no terminating zero, so the view below needs its explicit length.
    char16_t name[11] = {u'T', u'q', u'x', u'B', u'a', u'n', u'c', u'o'};
    std::copy_n(code3.digits, 3, name + 8);
    return FindClass(QStringView(name, 11));
}

QStringList BankRegistry::ClassNames() const
{
    QStringList names;
    for (const auto& c : m_classes)
        names << c->name;
    return names;
}

QString FormatarMensagem(const char* message, std::initializer_list<QStringView> args)
{
    QString text = QString::fromUtf8(message);
    qsizetype from = 0;
    for (QStringView arg : args) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, arg.toString());
        // The search goes on behind the inserted text, so a "%s" inside an argument stays as it
        // is. Surplus arguments are dropped, and surplus placeholders remain.
        from = at + arg.size();
    }
    return text;
}

Code3::Code3(const QString& codigo)
{
    // A stored code is three digits already: nothing to clean or widen.
    const char16_t* stored = QStringView(codigo).utf16();
    // The size is tested first because codeNumber reads three characters unconditionally.
    if (codigo.size() == 3 && codeNumber(stored) >= 0) {
        std::copy_n(stored, 3, digits);
        return;
    }
    const QString code = AjustarCampo(codigo, 3, false, u'0');
    std::copy_n(reinterpret_cast<const char16_t*>(code.constData()), 3, digits);
}

QString detail::bancoDaRegra(const BankRuleClass& ruleClass, BankRule& rule)
{
    // "TqxBanco756" gives "756", and with its display name "756 - SICOOB"; a name without the
    // prefix is used whole.
    const QString codigo = ruleClass.name.startsWith(u"TqxBanco") ? ruleClass.name.mid(8) : ruleClass.name;
    if (const auto nome = ruleClass.MethodAddress<GetNomeBancoHook>(u"GetNomeBanco")) {
        try {
            return codigo + u" - " + nome(rule);
        } catch (const std::exception&) {
            // The refusal being told matters more than the bank's name.
        }
    }
    return codigo;
}

const BankRuleClass& FindBankClass(const Code3& code3, const DispatchMessages& messages)
{
    const BankRuleClass* found = BankRegistry::instance().FindBankClass(code3);
    if (!found)
        throw core::Error(FormatarMensagem(messages.semClasse, {code3.text()}).toStdString());
    // The reference stays valid for the life of the registry, as classes are never removed.
    return *found;
}

QString BancoDaMensagem(const Code3& code3, const DispatchMessages& messages)
{
    const BankRuleClass& ruleClass = FindBankClass(code3, messages);
    detail::RuleObject object(ruleClass);
    return detail::bancoDaRegra(ruleClass, *object.rule);
}

} // namespace bankslips
