#pragma once
// The profile's country list: 197 fixed entries, the placeholder first.
#include <string>
#include <vector>

#include "platform/core/object.h"

class Dropdown;

class CountryDropDown : public Behaviour {
 public:
  Dropdown* countryDropdown = nullptr;

  // The entries in their order: "Select a Country", then the 196 countries.
  static const std::vector<std::string>& Countries();

  void Awake() override;
  void PopulateDropdown();
  void OnValueChanged(int index);
  // Selects the entry whose text is exactly `name`; any other text changes nothing.
  void SelectCountry(const std::string& name);
  // The selected entry's text; "United States" without a valid selection.
  std::string GetCurrentCountry() const;
  int currentIndexForTests() const { return currentIndex; }

 private:
  int currentIndex = 0;
};
