/*
 * Turns one plugin inventory record and an action into a lifecycle request, has the service make a
 * stored plan from it, and holds that as the model's prepared plan. The scope is settled first,
 * because it decides whether a project ID goes with the request. Success and failure both end in
 * an action message.
 */
#include "LumarcApp/Model/State/AppModel.hpp"

// Plugin lifecycle plans: the request the host's own command will carry out once the user approves it.

#include <exception>
#include <utility>

#include "LumarcApp/Model/State/PluginRequestScope.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

void AppModel::makePluginLifecyclePlan(const PluginInventoryRecord& plugin, PluginLifecycleAction action,
                                       bool acknowledgeExecutableComponents) {
  assertOnModelThread();
  if (!service_) {
    setActionMessage(LocalizedText(u"服务未初始化，无法生成插件计划"_s));
    return;
  }
  const std::optional<std::size_t> index = selectedProjectIndex();
  const PluginLifecycleScope scope =
      pluginRequestScope(plugin, index ? std::optional<ProjectRecord>(projects_[*index]) : std::nullopt);

  const WorkingScope working(*this);
  // A user-scoped request belongs to no project, so it carries no ID even while one is selected.
  const std::optional<Uuid> projectID =
      scope == PluginLifecycleScope::user ? std::nullopt : Uuid::parse(selectedProjectID_.toStdString());
  PluginLifecycleRequest request;
  request.host = plugin.host;
  request.pluginID = plugin.pluginID;
  request.action = action;
  request.scope = scope;
  request.expectedManifestDigest = plugin.manifestDigest;
  request.keepData = true;
  request.acknowledgeExecutableComponents = acknowledgeExecutableComponents;
  try {
    StoredDeploymentPlan plan = service_->makePluginLifecyclePlan(projectID, request);
    setPreparedPlan(std::move(plan));
    setPlanPresented(true);
    setActionMessage(LocalizedText(u"已生成插件%@计划；等待本机人工批准"_s,
                                   {LocalizedText(UserFacingText::changeAction(toString(action)))}));
  } catch (...) {
    // A plan left from an earlier request must not pass for the result of this one, so it is
    // dropped when the service throws.
    setPreparedPlan(std::nullopt);
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
  }
}

}  // namespace lumarc
