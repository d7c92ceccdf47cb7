#pragma once
// A grid query read again when the scope ends, however it ends: after an action the grid shows
// what the database kept, also when the action failed midway. It goes through the form's one way
// of reopening a grid, so a change the grid still holds is kept.
#include "forms/TF_DetailGrid5.h"
#include "platform/db/Dataset.h"

namespace reinf {

class ReabreAoFim {
public:
    ReabreAoFim(forms::TF_DetailGrid5& form, db::Dataset& consulta) : m_form(form), m_consulta(consulta) {}
    ~ReabreAoFim()
    {
        try {
            m_form.reabreGrade(m_consulta);
        } catch (...) {
            // the action's own error is the one the user must see
        }
    }
    ReabreAoFim(const ReabreAoFim&) = delete;
    ReabreAoFim& operator=(const ReabreAoFim&) = delete;

private:
    forms::TF_DetailGrid5& m_form;
    db::Dataset& m_consulta;
};

} // namespace reinf
