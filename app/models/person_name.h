#pragma once

// The most characters a first or last name takes, in every form that asks for one.
inline constexpr int kPersonNameMaxLength = 50;
