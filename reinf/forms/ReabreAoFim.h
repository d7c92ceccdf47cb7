#pragma once
// Grid queries read again when the scope ends, however it ends: after an action the grids show
// what the database kept, also when the action failed midway. They go through the form's one way
// of reopening a grid, so a change a grid still holds is kept.
#include <utility>
#include <vector>

#include "forms/TF_DetailGrid5.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Guard.h"

namespace reinf {

class ReabreAoFim {
public:
    /// Reopens `consultas` in this order when the scope ends.
    ReabreAoFim(forms::TF_DetailGrid5& form, std::vector<db::Dataset*> consultas)
        : m_form(form), m_consultas(std::move(consultas))
    {
    }
    ReabreAoFim(forms::TF_DetailGrid5& form, db::Dataset& consulta) : ReabreAoFim(form, {&consulta}) {}
    /// A reopening that fails is shown by the application's exception handler, whether the action
    /// went well or not (its own error then follows): swallowed, the grid would show what it held
    /// before, which the database may no longer keep. The others are reopened all the same.
    ~ReabreAoFim()
    {
        for (db::Dataset* consulta : m_consultas)
            ui::guarded(&m_form, [&] { m_form.reabreGrade(*consulta); });
    }
    ReabreAoFim(const ReabreAoFim&) = delete;
    ReabreAoFim& operator=(const ReabreAoFim&) = delete;

private:
    forms::TF_DetailGrid5& m_form;
    std::vector<db::Dataset*> m_consultas;
};

} // namespace reinf
