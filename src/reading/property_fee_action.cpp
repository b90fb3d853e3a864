/*
 * Handles the main-navigation command that generates property-fee readings. After a permission
 * check and a notice, it runs the generation under a progress window. It then reports either a
 * generation that never began or a failed log row, and finally shows and refills the monthly
 * readings list.
 */
#include "reading/property_fee_action.h"

#include <memory>

#include "lists/progress_window.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "reading/monthly_batch.h"
#include "reading/monthly_reading_page.h"
#include "reading/property_fee.h"
#include "reading/reading_install.h"
#include "shell/main_window.h"
#include "shell/permission_prompts.h"
#include "shell/run_context.h"
#include "store/main_database.h"

namespace reading {

void on_main_nav_generate_property_fee_click(shell::MainWindow* window) {
    if (!shell::require_permission(QStringLiteral("手动抄表"))) return;
    if (window) window->select_content_page(shell::kPageWelcome);
    platform::inform(
        QStringLiteral("该功能只能生成计量管理中收费项目为【物业】且计量状态为【正常】的表数据!\r\n"
                       "每月只能生成一次,多次生成无效!"));
    PropertyFeeOutcome outcome;
    {
        // The progress window is created only when the generation reports its step count. Closing
        // this block destroys it before any message box or page switch below.
        std::unique_ptr<lists::ProgressScope> progress;
        GenerationProgress hooks;
        hooks.start = [&progress, window](int steps) {
            progress = std::make_unique<lists::ProgressScope>(window, steps);
        };
        hooks.step = [&progress] {
            if (progress) progress->step();
        };
        outcome = generate_property_fee_readings(store::main_connection(),
                                                 shell::program_context(), hooks);
    }
    // When generation did not begin, the connection's last error text is shown and the monthly
    // list is left unrefreshed.
    if (!outcome.begun) {
        platform::inform(platform::db_last_error(store::main_connection()));
        return;
    }
    if (outcome.log_failed) platform::inform(QStringLiteral("添加日志失败！"));
    if (window) window->select_content_page(shell::kPageMonthlyReadings);
    // The list is refilled only when the monthly reading page exists.
    if (MonthlyReadingPage* page = monthly_reading_page())
        fill_monthly_reading_list(window, page->monthly_list(), monthly_reading_statement());
}

}  // namespace reading
