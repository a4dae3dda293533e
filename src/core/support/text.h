#pragma once
// All text helpers in one include.
#include "support/command_line.h"
#include "support/file_names.h"
#include "support/ini_text.h"
#include "support/stamps_numbers.h"
#include "support/text_encodings.h"
#include "support/text_search.h"
