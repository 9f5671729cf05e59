#pragma once

#include "core/ui/recordeditor.h"

namespace core {
class TMainFormDati;
}

namespace reference {

// What sets the five small reference editors apart: table, written columns, required fields
// with their messages, the audit name and (user groups only) the record stamps.
core::RecordEditorSetup agentsEditorSetup();
core::RecordEditorSetup bankaEditorSetup();
core::RecordEditorSetup klgrupaEditorSetup();
core::RecordEditorSetup apmveidsEditorSetup();
// Stamps the user of `session` and the moment of preparation.
core::RecordEditorSetup usergroupEditorSetup(core::TMainFormDati &session);

} // namespace reference
