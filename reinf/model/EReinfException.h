// Exception of the EFD-Reinf classes (event generation, signing prerequisites, validation).
#pragma once
#include <string>
#include <utility>

#include "platform/core/Errors.h"

namespace reinf {

class EReinfException : public core::Error {
public:
    using core::Error::Error;
};

/// A field whose text cannot be written into an event. Its message is already in the writers'
/// form ("ID: ", the identifier, a line break) and names the event kind and the field.
class EReinfTextoInvalido : public EReinfException {
public:
    /// `caminho`: the field's place in the event, its groups and its element joined by "/".
    EReinfTextoInvalido(const std::string& mensagem, std::string caminho)
        : EReinfException(mensagem), m_caminho(std::move(caminho))
    {
    }
    const std::string& Caminho() const noexcept { return m_caminho; }

private:
    std::string m_caminho;
};

} // namespace reinf
