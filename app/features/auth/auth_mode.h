#pragma once

#include <QString>

// What the sign-in screen shows: its own choice of sign-in method (initial), or one step of the
// e-mail flow: the address, the password of an existing account, or a new account.
enum class AuthMode { initial, email, password, signup };

// The mode's text form, "AuthMode." followed by the member name, as analytics receive it.
QString authModeName(AuthMode mode);
