// Waiting for the file system model, never with a fixed sleep.
#pragma once

#include <QString>
#include <functional>

class QFileSystemModel;

// Runs action and waits until model has read the folder at path; false after 10 s of
// silence.
bool LoadsFolder(QFileSystemModel* model, const QString& path, const std::function<void()>& action);
