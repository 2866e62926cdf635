// qex: the choice functions ([GET...]) installed in the function helper.
#pragma once

namespace qex {

// Installs the option parsers and presenters of the choice functions for their codes.
void evl_register_choice();

}  // namespace qex
