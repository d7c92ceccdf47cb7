// The registry of bank rule classes and the dispatch to them.
#include "bankslips/core/BankRegistry.h"

#include "bankslips/core/FieldText.h"

namespace bankslips {

BankRegistry& BankRegistry::instance()
{
    static BankRegistry registry;
    return registry;
}

void BankRegistry::RegisterClass(BankRuleClass ruleClass)
{
    if (const BankRuleClass* known = FindClass(ruleClass.name)) {
        if (known->create == ruleClass.create)
            return;
        throw core::Error(FormatarMensagem("A class named %s already exists", {ruleClass.name}).toStdString());
    }
    m_classes.push_back(std::make_unique<BankRuleClass>(std::move(ruleClass)));
    m_byName.emplace(m_classes.back()->name, m_classes.back().get());
}

const BankRuleClass* BankRegistry::FindClass(QStringView name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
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
        from = at + arg.size();
    }
    return text;
}

Code3::Code3(const QString& codigo)
{
    // AjustarCampo gives a stored code back as it is, without a copy.
    const QString code = AjustarCampo(codigo, 3, false, u'0');
    std::copy_n(reinterpret_cast<const char16_t*>(code.constData()), 3, digits);
}

const BankRuleClass& FindBankClass(const Code3& code3, const DispatchMessages& messages)
{
    char16_t name[11] = {u'T', u'q', u'x', u'B', u'a', u'n', u'c', u'o'};
    std::copy_n(code3.digits, 3, name + 8);
    const BankRuleClass* found = BankRegistry::instance().FindClass(QStringView(name, 11));
    if (!found)
        throw core::Error(FormatarMensagem(messages.semClasse, {code3.text()}).toStdString());
    return *found;
}

} // namespace bankslips
