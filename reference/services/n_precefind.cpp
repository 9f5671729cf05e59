/*
 * Holds the shared pointer to the catalogue's search prompt, null until assigned.
 */
#include "reference/services/n_precefind.h"

Tn_preceFind *n_preceFind = nullptr;
