#pragma once

#include "core/ui/recordeditor.h"

class TMainFormDati;

namespace reference {

// What sets the five small reference editors apart: table, written columns, required fields
// with their messages, the audit name and (user groups only) the record stamps.
core::RecordEditorSpec agentsEditorSpec();
core::RecordEditorSpec bankaEditorSpec();
core::RecordEditorSpec klgrupaEditorSpec();
core::RecordEditorSpec apmveidsEditorSpec();
// Stamps the user of `session` and the moment of preparation.
core::RecordEditorSpec usergroupEditorSpec(TMainFormDati &session);

} // namespace reference
