// SPDX-License-Identifier: GPL-3.0-or-later
#include "variant_names.h"

#include "catalogue/variants.h"

namespace morvane {

const char* FamilyName(int variant) {
  switch (VariantRow(variant).family) {
    case ReceiverFamily::Fta: return "Fta";
    case ReceiverFamily::CI: return "CI";
    case ReceiverFamily::HCI: return "HCI";
    case ReceiverFamily::T: return "T";
  }
  // Reached only for a family outside the four cases.
  return "";
}

// Every flash type other than AMD is named SST.
const char* FlashName(int variant) { return VariantRow(variant).flash == FlashType::AMD ? "AMD" : "SST"; }

}  // namespace morvane
