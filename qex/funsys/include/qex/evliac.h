// qex: the inter-application functions of the evaluator.
#pragma once

namespace qex {

// Installs the bodies of [IACCONNECT], [IACREQUEST], [IACDISCONNECT], [IACOPEN] and
// [IACCLOSE], the evaluator's polling switch, and what the server link needs of the
// interpreter core (the request line's hand-over, the request source's read, the modal-thread
// query of the base library).
void iac_register();

}  // namespace qex
