#pragma once
// The process-wide registry of bank rule classes by name, their hooks by name, and the dispatch
// every caller of a bank's rule goes through.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "bankslips/core/ECampoExcedido.h"
#include "bankslips/core/EValorNaoInteiro.h"
#include "platform/core/Errors.h"

namespace bankslips {

class TqxTitulo;
class TqxCobranca;

/// Base of the bank rule classes ("TqxBanco" + the bank code). Rule classes hold no state: a rule
/// object is made for one hook call and released after it.
class BankRule {
public:
    virtual ~BankRule() = default;
};

// The signatures of the published hooks (the rule object first, then the hook's parameters).
using GetNomeBancoHook = QString (*)(BankRule&);
/// `CalcularDigitoNossoNumero` and `GetCampoLivreCodigoBarra`: `ATitulo`.
using TituloHook = QString (*)(BankRule&, const TqxTitulo& ATitulo);
/// `FormatarBoleto`: `ATitulo`, then by reference `AAgenciaCodigoCedente`, `ANossoNumero`,
/// `ACarteira`, `AEspecieDocumento`, `AUsoBanco`.
using FormatarBoletoHook = void (*)(BankRule&, const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                    QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                    QString& AUsoBanco);
/// `GerarRemessa`: `ACobranca`, the lines of the file.
using GerarRemessaHook = bool (*)(BankRule&, TqxCobranca& ACobranca, QStringList& ARemessa);
/// `LerRetorno`: `ACobranca`, the lines of the file.
using LerRetornoHook = bool (*)(BankRule&, TqxCobranca& ACobranca, const QStringList& ARetorno);

using Hook = std::variant<GetNomeBancoHook, TituloHook, FormatarBoletoHook, GerarRemessaHook, LerRetornoHook>;

namespace detail {
template <auto Method, class Signature = decltype(Method)> struct HookAdapter;
template <auto Method, class C, class R, class... A> struct HookAdapter<Method, R (C::*)(A...) const> {
    static R call(BankRule& rule, A... args) { return (static_cast<const C&>(rule).*Method)(std::forward<A>(args)...); }
};
} // namespace detail

/// The hook of a rule class's const member function, as published under a name.
template <auto Method> Hook publish() { return Hook(&detail::HookAdapter<Method>::call); }

/// Room for one rule object: rule classes have no fields, so a call makes its object in place.
struct alignas(std::max_align_t) RuleStorage {
    unsigned char bytes[64];
};

/// A rule class: its name, how to make one, and the hooks it publishes by name.
struct BankRuleClass {
    QString name;
    /// Makes a rule object in the given storage.
    BankRule* (*create)(RuleStorage&) = nullptr;
    std::vector<std::pair<QString, Hook>> hooks;

    /// The hook published under exactly this name with this signature; nullptr when none.
    template <class H> H MethodAddress(QStringView hookName) const
    {
        for (const auto& [published, hook] : hooks)
            if (published == hookName)
                if (const H* h = std::get_if<H>(&hook))
                    return *h;
        return nullptr;
    }

    /// The class of rule type T.
    template <class T> static BankRuleClass of(QString name, std::vector<std::pair<QString, Hook>> hooks)
    {
        static_assert(sizeof(T) <= sizeof(RuleStorage) && alignof(T) <= alignof(RuleStorage));
        return {std::move(name), [](RuleStorage& storage) -> BankRule* { return new (storage.bytes) T; },
                std::move(hooks)};
    }
};

/// A bank code made 3 wide (right-aligned, "0" in front), as the dispatch looks it up.
struct Code3 {
    char16_t digits[3];
    explicit Code3(const QString& codigo);
    QString text() const { return QString(reinterpret_cast<const QChar*>(digits), 3); }
};

/// The rule classes by name. Filled by explicit registrations at start-up, read afterwards;
/// nothing is ever unregistered.
class BankRegistry {
public:
    /// The one registry of the process.
    static BankRegistry& instance();

    /// Registers a class under its name. The same class again is a no-op (start-up may run more
    /// than once in a process); another class under a taken name throws core::Error.
    void RegisterClass(BankRuleClass ruleClass);
    /// The class registered under exactly this name; nullptr when none.
    const BankRuleClass* FindClass(QStringView name) const;
    /// The class registered under "TqxBanco" + code3; nullptr when none.
    const BankRuleClass* FindBankClass(const Code3& code3) const;
    /// The names in registration order.
    QStringList ClassNames() const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(QStringView s) const noexcept { return qHash(s); }
    };
    std::vector<std::unique_ptr<BankRuleClass>> m_classes;
    std::unordered_map<QString, const BankRuleClass*, Hash, std::equal_to<>> m_byName;
    // The classes named "TqxBanco" + three digits, by the number: every slip's dispatch looks one
    // up, and this way without hashing its name.
    std::array<const BankRuleClass*, 1000> m_byCode{};
};

/// A message with its "%s" replaced by the arguments in order.
QString FormatarMensagem(const char* message, std::initializer_list<QStringView> args);

/// The two messages of one dispatching operation: no rule class, no hook.
struct DispatchMessages {
    const char* semClasse;
    const char* semHook;
};

/// The class "TqxBanco" + code3 of the bank `codigo` (no remapping); throws the no-class message
/// with code3 when none is registered.
const BankRuleClass& FindBankClass(const Code3& code3, const DispatchMessages& messages);

namespace detail {
// Releases the rule object made in place, on every path.
struct RuleObject {
    RuleStorage storage;
    BankRule* rule;
    explicit RuleObject(const BankRuleClass& c) : rule(c.create(storage)) {}
    ~RuleObject() { rule->~BankRule(); }
    RuleObject(const RuleObject&) = delete;
    RuleObject& operator=(const RuleObject&) = delete;
};
} // namespace detail

/// Where a hook's arguments hold slips, found by their type: a slip and a collection have their
/// own overloads, declared with them; nothing else holds any.
template <class T> QString CampoDoArgumento(const ECampoExcedido&, const T&) { return {}; }
/// The same for a character that is not a digit: the fields that hold it, with their values.
template <class T> QString CampoDoArgumento(const EValorNaoInteiro&, const T&) { return {}; }

namespace detail {
// "341 - Banco Itaú S.A.": the code of the class's name and the display name its rule gives.
QString bancoDaRegra(const BankRuleClass& ruleClass, BankRule& rule);

// The refusal again, naming the first field of the slips among the arguments that it names and
// the bank; as it is when a nested call named it already.
template <class E, class... Args>
[[noreturn]] void nomear(const E& e, const BankRuleClass& ruleClass, BankRule& rule, const Args&... args)
{
    if (e.nomeado())
        throw e;
    QString campo;
    ((campo = campo.isEmpty() ? CampoDoArgumento(e, args) : campo), ...);
    throw e.nomeando(campo, bancoDaRegra(ruleClass, rule));
}
} // namespace detail

/// Calls a hook on a rule object of its class. A width refusal or a non-digit raised inside
/// comes out naming the field of the slip among the arguments it came from, when it is one, and
/// the bank; what else the hook throws passes on unchanged.
template <class H, class... Args> auto CallHook(H hook, const BankRuleClass& ruleClass, BankRule& rule, Args&&... args)
{
    try {
        return hook(rule, std::forward<Args>(args)...);
    } catch (const ECampoExcedido& e) {
        detail::nomear(e, ruleClass, rule, args...);
    } catch (const EValorNaoInteiro& e) {
        detail::nomear(e, ruleClass, rule, args...);
    }
}

/// "341 - Banco Itaú S.A.", the bank as a message about one of its slips names it: the code of
/// its rule class and the display name its rule gives. Throws the no-class message of `messages`
/// when no class is registered for code3.
QString BancoDaMensagem(const Code3& code3, const DispatchMessages& messages);

/// Calls the hook `hookName` of the rule class of bank `codigo`: finds the class (no-class
/// message), makes a rule object, finds the hook (no-hook message), calls it (`CallHook`) and
/// releases the object on every path.
template <class H, class... Args>
auto Dispatch(const Code3& code3, QStringView hookName, const DispatchMessages& messages, Args&&... args)
{
    const BankRuleClass& ruleClass = FindBankClass(code3, messages);
    detail::RuleObject object(ruleClass);
    const H hook = ruleClass.MethodAddress<H>(hookName);
    if (!hook)
        throw core::Error(FormatarMensagem(messages.semHook, {code3.text()}).toStdString());
    return CallHook(hook, ruleClass, *object.rule, std::forward<Args>(args)...);
}

/// The same for the bank code as stored.
template <class H, class... Args>
auto Dispatch(const QString& codigo, QStringView hookName, const DispatchMessages& messages, Args&&... args)
{
    return Dispatch<H>(Code3(codigo), hookName, messages, std::forward<Args>(args)...);
}

} // namespace bankslips
