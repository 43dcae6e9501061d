#pragma once
// Protection of the IP camera password in the settings files. Linux has no per-user
// data protection service, so the password is sealed (libsodium secretbox) with a
// random key kept in a file of the user's configuration folder, readable only by the
// user. The key file is made at the first protection.

#include <QString>

// The key file (GetUserConfigFolder() + "/camera-password.key").
QString CameraPasswordKeyFileName();

// The stored form: the marker and the sealed text; an empty password stays empty.
// Answers false when the key cannot be made or read (nothing is stored then).
bool ProtectCameraPassword(const QString& password, QString& stored);

// The password of a stored value: a value with the marker that does not open with
// this user's key (another account, a lost key file) gives an empty password; a value
// without the marker is the password itself.
QString UnprotectCameraPassword(const QString& stored);

// True when the text carries the marker of the protected form.
bool IsProtectedCameraPassword(const QString& stored);

// Tells the operator, once per run, that the camera password could not be stored (the
// key file can be neither read nor made); the other settings are saved all the same.
void WarnCameraPasswordNotStored();
// Lets the next WarnCameraPasswordNotStored show its dialog again (tests).
void ResetCameraPasswordWarning();
