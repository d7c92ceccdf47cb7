// R-9011 consolidated totals reader.
#include "reinf/model/ReinfRetConsulta_R9011.h"

#include "reinf/model/ReinfTotalContrib_p.h"

// The reader is the shared one, instantiated for this scope's classes.
template class ReinfTotalContrib::TRetConsultaTotalContrib<ReinfRetConsulta_R9011::TEvtTotalContrib>;
