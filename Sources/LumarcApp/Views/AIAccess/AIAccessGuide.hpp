#pragma once

// The fixed explanations of the AI access page, following the language:
//
//   AIAccessUsageCard         ("aiAccess.usageCard") how to use the connection once its plan is approved, with
//                             a sample request the user may copy;
//   AIAccessTechnicalDetails  ("aiAccess.technicalDetails") a closed disclosure on what has been verified and
//                             what the companion offers.

#include <vector>

#include "LumarcApp/Views/Components/SurfaceCard.hpp"

namespace lumarc {

class DisclosureGroup;
class TokenLabel;

class AIAccessUsageCard : public SurfaceCard {
 public:
  explicit AIAccessUsageCard(QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  std::vector<TokenLabel*> lines_;
};

class AIAccessTechnicalDetails : public QWidget {
 public:
  explicit AIAccessTechnicalDetails(QWidget* parent = nullptr);

  DisclosureGroup& group() const noexcept { return *group_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  TokenLabel* title_;
  std::vector<TokenLabel*> lines_;
  DisclosureGroup* group_;
};

}  // namespace lumarc
