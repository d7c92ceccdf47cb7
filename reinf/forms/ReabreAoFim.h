#pragma once
// A grid query read again when the scope ends, however it ends: after an action the grid shows
// what the database kept, also when the action failed midway. It goes through the form's one way
// of reopening a grid, so a change the grid still holds is kept.
#include "forms/TF_DetailGrid5.h"
#include "platform/db/Dataset.h"

#include <exception>

namespace reinf {

class ReabreAoFim {
public:
    ReabreAoFim(forms::TF_DetailGrid5& form, db::Dataset& consulta)
        : m_form(form), m_consulta(consulta), m_emVoo(std::uncaught_exceptions())
    {
    }
    // A reopening that fails after the action went well is the user's to see; after the action
    // failed, the action's own error is the one shown.
    ~ReabreAoFim() noexcept(false)
    {
        if (std::uncaught_exceptions() == m_emVoo) {
            m_form.reabreGrade(m_consulta);
            return;
        }
        try {
            m_form.reabreGrade(m_consulta);
        } catch (...) {
        }
    }
    ReabreAoFim(const ReabreAoFim&) = delete;
    ReabreAoFim& operator=(const ReabreAoFim&) = delete;

private:
    forms::TF_DetailGrid5& m_form;
    db::Dataset& m_consulta;
    int m_emVoo;
};

} // namespace reinf
