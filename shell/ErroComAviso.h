#pragma once
// A failure and, after its own message, what became of the action it stopped (a change kept
// pending, say): the error dialog words the failure anew and keeps the notice after it.
#include <string>

#include "platform/core/Errors.h"

namespace shell {

class ErroComAviso : public core::Error {
public:
    ErroComAviso(const core::Error& falha, const std::string& aviso)
        : core::Error(std::string(falha.what()) + '\n' + aviso, falha.technical()), m_falha(falha.what()),
          m_aviso(aviso)
    {
    }
    /// The failure's own message.
    const std::string& falha() const noexcept { return m_falha; }
    /// What became of the action.
    const std::string& aviso() const noexcept { return m_aviso; }

private:
    std::string m_falha;
    std::string m_aviso;
};

} // namespace shell
