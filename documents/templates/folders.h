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

// The user's own folder `folder`, made when missing and readable by the user only. When it is
// missing and `former` (where it used to be) is a folder, that folder is moved here first.
// Throws platform::Error when it cannot be made.
QString privateFolder(const QString &folder, const QString &former = QString());

} // namespace documents
