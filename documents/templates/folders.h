#pragma once

#include <QString>

namespace documents {

// The templates that ship with the program lie in share/corvantis/templates beside the
// program's own folder: build/app/../share in the build tree, PREFIX/bin/../share installed.
QString shippedTemplatesFolder();
// An office's own templates: ~/.local/share/Corvantis/templates. A file there stands in for
// the shipped file of the same name.
QString ownTemplatesFolder();
// The template of that file name the program proposes where the settings name none: the
// office's own copy, else the shipped one; empty when neither exists.
QString proposedTemplate(const QString &fileName);

// The user's own folder `folder`, made when missing and then readable by the user only; one that
// exists keeps its mode. The files in `former` (where it used to be) move into it one by one,
// never replacing one ("name (2)" when a name is taken), and a message says how many moved and
// which could not. Throws platform::Error when the folder cannot be made.
QString privateFolder(const QString &folder, const QString &former = QString());

} // namespace documents
