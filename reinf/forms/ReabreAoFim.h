#pragma once
// A grid query read again when the scope ends, however it ends: after an action the grid shows
// what the database kept, also when the action failed midway.
#include "platform/db/Dataset.h"

namespace reinf {

class ReabreAoFim {
public:
    explicit ReabreAoFim(db::Dataset& consulta) : m_consulta(consulta) {}
    ~ReabreAoFim()
    {
        try {
            m_consulta.Close();
            m_consulta.Open();
        } catch (...) {
            // the action's own error is the one the user must see
        }
    }
    ReabreAoFim(const ReabreAoFim&) = delete;
    ReabreAoFim& operator=(const ReabreAoFim&) = delete;

private:
    db::Dataset& m_consulta;
};

} // namespace reinf
