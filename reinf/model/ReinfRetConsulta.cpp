// R-5011 consolidated totals reader.
#include "reinf/model/ReinfRetConsulta.h"

#include "reinf/model/ReinfTotalContrib_p.h"

// The reader is the shared one, instantiated for this scope's classes.
template class ReinfTotalContrib::TRetConsultaTotalContrib<ReinfRetConsulta::TEvtTotalContrib>;
