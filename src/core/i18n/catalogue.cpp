// The catalogue rows: key, English text, Arabic text. This file is UTF-8.
//
// House rules for the Arabic column: abbreviations, standards, file types and
// vendor names stay in Latin letters (CSV, TXT, JSON, PDF, API, WHOIS, SEO, EPP,
// DNSSEC, SHA-256, CVCV, Anthropic), and so do example domain, brand and tag names
// inside placeholders; digits stay Western; the {placeholders} are the English
// ones, placed where Arabic word order needs them. Counted texts live in PLURALS
// below, one form per plural category: English one/other, Arabic zero, one,
// two, few (3-10), many (11-99) and other (100, 101, ...); the Arabic zero, one
// and two forms usually say the number in words.

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "core/i18n/i18n.hpp"

namespace domain_quorvel::i18n {
namespace {

// clang-format off
constexpr Entry ROWS[] = {
    // sidebar
    {"sidebar.dashboard", "Dashboard", "لوحة التحكم"},
    {"sidebar.checker", "Domain Checker", "فاحص النطاقات"},
    {"sidebar.ai_suggest", "AI Suggestions", "اقتراحات الذكاء الاصطناعي"},
    {"sidebar.intelligence", "Intelligence", "معلومات النطاقات"},
    {"sidebar.watchlist", "Watchlist", "قائمة المراقبة"},
    {"sidebar.compare", "Compare", "المقارنة"},
    {"sidebar.settings", "Settings", "الإعدادات"},
    {"sidebar.title_1", "Domain", "Quorvel"},
    {"sidebar.title_2", "Quorvel", "النطاقات"},
    {"sidebar.coded_by", "Built by the Quorvel team", "من تطوير فريق Quorvel"},
    {"sidebar.analytics", "Analytics", "التحليلات"},
    {"sidebar.expired_scanner", "Expired Scanner", "ماسح النطاقات المنتهية"},
    {"sidebar.brand_monitor", "Brand Monitor", "مراقبة العلامات التجارية"},

    // dashboard
    {"dashboard.title", "Dashboard", "لوحة التحكم"},
    {"dashboard.quick_check", "Quick Domain Check", "فحص سريع للنطاق"},
    {"dashboard.placeholder", "Enter domain name (e.g. example.com)", "أدخل اسم النطاق (مثال: example.com)"},
    {"dashboard.check", "Check", "فحص"},
    {"dashboard.checking", "Checking...", "جارٍ الفحص..."},
    {"dashboard.stats_title", "Watchlist Stats", "إحصاءات قائمة المراقبة"},
    {"dashboard.total_domains", "Total Domains:", "إجمالي النطاقات:"},
    {"dashboard.avg_value", "Avg Value:", "متوسط القيمة:"},
    {"dashboard.top_tld", "Top TLD:", "الامتداد الأكثر استخدامًا:"},
    {"dashboard.quick_actions", "Quick Actions", "إجراءات سريعة"},
    {"dashboard.domain_checker", "Domain Checker", "فاحص النطاقات"},
    {"dashboard.ai_suggestions", "AI Suggestions", "اقتراحات الذكاء الاصطناعي"},
    {"dashboard.compare_domains", "Compare Domains", "مقارنة النطاقات"},
    {"dashboard.watchlist", "Watchlist", "قائمة المراقبة"},

    // checker
    {"checker.title", "Domain Checker", "فاحص النطاقات"},
    {"checker.single", "Single", "فردي"},
    {"checker.batch", "Batch", "جماعي"},
    {"checker.check_variants", "Check all TLD variants", "فحص جميع امتدادات النطاق"},
    {"checker.placeholder_single", "Enter domain name (e.g. example.com)", "أدخل اسم النطاق (مثال: example.com)"},
    {"checker.placeholder_batch", "Enter one domain per line or comma-separated", "أدخل نطاقًا واحدًا في كل سطر أو افصل بين النطاقات بفواصل"},
    {"checker.check_domain", "Check Domain", "فحص النطاق"},
    {"checker.clear_results", "Clear Results", "مسح النتائج"},
    {"checker.results", "Results", "النتائج"},
    {"checker.available", "available", "متاح"},
    {"checker.taken", "taken/other", "محجوز/أخرى"},
    {"checker.checking", "Checking...", "جارٍ الفحص..."},
    {"checker.enter_domain", "Please enter at least one domain", "يرجى إدخال نطاق واحد على الأقل"},
    {"checker.out_of", "out of", "من أصل"},
    {"checker.done", "Done", "تم"},
    {"checker.no_tld", "Tick at least one TLD to check the variants", "حدّد امتدادًا واحدًا على الأقل لفحص الامتدادات"},

    // ai_suggest
    {"ai_suggest.title", "AI Domain Suggestions", "اقتراحات النطاقات بالذكاء الاصطناعي"},
    {"ai_suggest.keywords", "Keywords", "الكلمات المفتاحية"},
    {"ai_suggest.keywords_placeholder", "e.g. ai, hosting, cloud, automation", "مثال: ai, hosting, cloud, automation"},
    {"ai_suggest.industry", "Industry", "المجال"},
    {"ai_suggest.style", "Style", "الأسلوب"},
    {"ai_suggest.suggestions_count", "Suggestions", "عدد الاقتراحات"},
    {"ai_suggest.check_availability", "Check availability (slower)", "التحقق من التوفر (أبطأ)"},
    {"ai_suggest.generate", "Generate Suggestions", "توليد الاقتراحات"},
    {"ai_suggest.generating", "Generating...", "جارٍ التوليد..."},
    {"ai_suggest.enter_keyword", "Please enter at least one keyword", "يرجى إدخال كلمة مفتاحية واحدة على الأقل"},
    {"ai_suggest.copy", "Copy", "نسخ"},
    {"ai_suggest.add_watchlist", "Add to Watchlist", "إضافة إلى قائمة المراقبة"},
    {"ai_suggest.buy_domain", "Buy Domain", "شراء النطاق"},
    {"ai_suggest.available", "AVAILABLE", "متاح"},
    {"ai_suggest.taken", "TAKEN", "محجوز"},
    {"ai_suggest.generating_msg", "Generating AI suggestions (this may take a moment)...", "جارٍ توليد اقتراحات الذكاء الاصطناعي (قد يستغرق ذلك بعض الوقت)..."},
    {"ai_suggest.stopped", "Stopped before the service answered", "تم الإيقاف قبل أن تجيب الخدمة"},
    {"ai_suggest.industry_technology", "Technology", "التقنية"},
    {"ai_suggest.industry_finance", "Finance", "المالية"},
    {"ai_suggest.industry_health", "Health", "الصحة"},
    {"ai_suggest.industry_education", "Education", "التعليم"},
    {"ai_suggest.industry_ecommerce", "E-commerce", "التجارة الإلكترونية"},
    {"ai_suggest.industry_gaming", "Gaming", "الألعاب"},
    {"ai_suggest.industry_saas", "SaaS", "البرمجيات كخدمة (SaaS)"},
    {"ai_suggest.industry_marketing", "Marketing", "التسويق"},
    {"ai_suggest.industry_real_estate", "Real Estate", "العقارات"},
    {"ai_suggest.industry_food", "Food & Beverage", "الأغذية والمشروبات"},
    {"ai_suggest.industry_travel", "Travel", "السفر"},
    {"ai_suggest.industry_media", "Media", "الإعلام"},
    {"ai_suggest.industry_security", "Security", "الأمن"},
    {"ai_suggest.industry_ai", "AI / Machine Learning", "الذكاء الاصطناعي / تعلّم الآلة"},
    {"ai_suggest.style_modern", "Modern", "عصري"},
    {"ai_suggest.style_classic", "Classic", "كلاسيكي"},
    {"ai_suggest.style_creative", "Creative", "إبداعي"},
    {"ai_suggest.style_short", "Short", "قصير"},
    {"ai_suggest.style_brandable", "Brandable", "يصلح علامة تجارية"},
    {"ai_suggest.checking_availability", "Checking availability...", "جارٍ التحقق من التوفر..."},
    {"ai_suggest.copied", "Copied '{domain}'", "تم نسخ «{domain}»"},

    // intelligence
    {"intelligence.title", "Domain Intelligence", "معلومات النطاق"},
    {"intelligence.placeholder", "Enter domain to analyze (e.g. google.com)", "أدخل النطاق المراد تحليله (مثال: google.com)"},
    {"intelligence.analyze", "Analyze", "تحليل"},
    {"intelligence.analyzing", "Analyzing...", "جارٍ التحليل..."},
    {"intelligence.available_msg", "{domain} is AVAILABLE for registration!", "النطاق {domain} متاح للتسجيل!"},
    {"intelligence.reg_info", "Registration Info", "معلومات التسجيل"},
    {"intelligence.domain", "Domain", "النطاق"},
    {"intelligence.registrar", "Registrar", "جهة التسجيل"},
    {"intelligence.registrar_url", "Registrar URL", "موقع جهة التسجيل"},
    {"intelligence.dnssec", "DNSSEC", "DNSSEC"},
    {"intelligence.valuation", "Domain Valuation", "تقييم النطاق"},
    {"intelligence.timeline", "Timeline", "الجدول الزمني"},
    {"intelligence.created", "Created", "تاريخ الإنشاء"},
    {"intelligence.updated", "Last Updated", "آخر تحديث"},
    {"intelligence.expires", "Expires", "تاريخ الانتهاء"},
    {"intelligence.age", "Age", "العمر"},
    {"intelligence.name_servers", "Name Servers", "خوادم الأسماء"},
    {"intelligence.epp_status", "EPP Status Codes", "رموز حالة EPP"},
    {"intelligence.blacklist", "Blacklist Check", "فحص القوائم السوداء"},
    {"intelligence.blacklist_flagged", "FLAGGED - Found on blacklists:", "تحذير - النطاق مدرج في القوائم السوداء:"},
    {"intelligence.blacklist_clean", "CLEAN - Not found on any checked blacklists", "سليم - غير مدرج في أي من القوائم السوداء التي جرى فحصها"},
    {"intelligence.buy_domain", "Buy Domain", "شراء النطاق"},
    {"intelligence.analysis_complete", "Analysis complete for {domain}", "اكتمل تحليل {domain}"},
    {"intelligence.lookup_failed", "Could not look up {domain}: {message}", "تعذّر الاستعلام عن {domain}: {message}"},
    {"intelligence.registered_unknown", "Could not find out whether {domain} is registered: {message}", "تعذّر التحقق مما إذا كان {domain} مسجلًا: {message}"},
    {"intelligence.length", "Length", "الطول"},
    {"intelligence.tld_quality", "TLD Quality", "جودة الامتداد"},
    {"intelligence.keywords", "Keywords", "الكلمات المفتاحية"},
    {"intelligence.pronounceability", "Pronounceability", "سهولة النطق"},
    {"intelligence.brandability", "Brandability", "ملاءمة العلامة التجارية"},
    {"intelligence.blacklist_partial", "{answered} of {asked} blacklists answered; the others: {reason}", "أجابت {answered} من أصل {asked} من القوائم السوداء؛ البقية: {reason}"},
    {"intelligence.blacklist_off", "NOT CHECKED - The blacklist check is turned off.", "لم يُفحص - فحص القوائم السوداء متوقف."},
    {"intelligence.blacklist_off_hint", "DOMAIN_QUORVEL_DNSBL_ZONES is empty.", "الإعداد DOMAIN_QUORVEL_DNSBL_ZONES فارغ."},
    {"intelligence.blacklist_unknown", "UNKNOWN - no blacklist could be asked", "غير معروف - تعذّر سؤال أي قائمة سوداء"},
    {"intelligence.blacklist_reason", "Reason: {reason}", "السبب: {reason}"},
    {"intelligence.no_zone_answered", "no zone answered", "لم تُجب أي قائمة"},
    {"intelligence.blacklist_not_asked", "NOT CHECKED - The blacklists were not asked.", "لم يُفحص - لم تُسأل القوائم السوداء."},
    {"intelligence.per_month", "{value}/mo", "{value} شهريًا"},
    {"intelligence.prices", "Register: {register}/yr  |  Renew: {renew}/yr", "التسجيل: {register} سنويًا  |  التجديد: {renew} سنويًا"},
    {"intelligence.snapshot_registrar", "Registrar: {registrar}", "جهة التسجيل: {registrar}"},
    {"intelligence.pdf_saved", "PDF saved: {path}", "تم حفظ ملف PDF: {path}"},
    {"intelligence.pdf_error", "PDF error: {message}", "خطأ في ملف PDF: {message}"},
    {"intelligence.pdf_missing", "The PDF component (libharu) is missing; install it to export reports.", "مكوّن PDF (libharu) غير مثبّت؛ ثبّته لتصدير التقارير."},
    {"intelligence.unknown", "Unknown", "غير معروف"},

    // watchlist
    {"watchlist.title", "Watchlist", "قائمة المراقبة"},
    {"watchlist.search", "Search domains...", "ابحث في النطاقات..."},
    {"watchlist.status", "Status:", "الحالة:"},
    {"watchlist.add_domain", "Add Domain", "إضافة نطاق"},
    {"watchlist.check_all", "Check All", "فحص الكل"},
    {"watchlist.export_csv", "Export CSV", "تصدير CSV"},
    {"watchlist.export_json", "Export JSON", "تصدير JSON"},
    {"watchlist.refresh", "Refresh", "تحديث"},
    {"watchlist.col_domain", "Domain", "النطاق"},
    {"watchlist.col_availability", "Availability", "التوفر"},
    {"watchlist.col_age", "Age", "العمر"},
    {"watchlist.col_expiry", "Expiry", "الانتهاء"},
    {"watchlist.col_status", "Status", "الحالة"},
    {"watchlist.col_priority", "Priority", "الأولوية"},
    {"watchlist.col_tags", "Tags", "الوسوم"},
    {"watchlist.col_value", "Value", "القيمة"},
    {"watchlist.col_added", "Added", "تاريخ الإضافة"},
    {"watchlist.col_actions", "Actions", "الإجراءات"},
    {"watchlist.no_domains", "No domains in watchlist", "لا توجد نطاقات في قائمة المراقبة"},
    {"watchlist.check", "Check", "فحص"},
    {"watchlist.remove", "Remove", "حذف"},
    {"watchlist.dialog_title", "Add Domain to Watchlist", "إضافة نطاق إلى قائمة المراقبة"},
    {"watchlist.dialog_add", "Add Domain", "إضافة النطاق"},
    {"watchlist.domain_label", "Domain:", "النطاق:"},
    {"watchlist.priority_label", "Priority (1=highest, 5=lowest):", "الأولوية (1 = الأعلى، 5 = الأدنى):"},
    {"watchlist.tags_label", "Tags:", "الوسوم:"},
    {"watchlist.notes_label", "Notes:", "ملاحظات:"},
    {"watchlist.tags_placeholder", "e.g. ai, premium", "مثال: ai, premium"},
    {"watchlist.notes_placeholder", "Optional notes", "ملاحظات اختيارية"},
    {"watchlist.save", "Save", "حفظ"},
    {"watchlist.cancel", "Cancel", "إلغاء"},
    {"watchlist.sort_by", "Sort by:", "الترتيب حسب:"},
    {"watchlist.advanced_search", "Advanced Search", "بحث متقدم"},
    {"watchlist.status_all", "All", "الكل"},
    {"watchlist.status_watching", "Watching", "قيد المراقبة"},
    {"watchlist.status_to_buy", "To buy", "للشراء"},
    {"watchlist.status_owned", "Owned", "مملوك"},
    {"watchlist.status_expired", "Expired", "منتهي"},
    {"watchlist.status_sold", "Sold", "مُباع"},
    {"watchlist.edit", "Edit", "تعديل"},
    {"watchlist.undo", "Undo", "تراجع"},
    {"watchlist.open_folder", "Open folder", "فتح المجلد"},
    {"watchlist.removed", "Removed {domain}", "تم حذف {domain}"},
    {"watchlist.restored", "Restored {domain}", "تمت استعادة {domain}"},
    {"watchlist.added", "Added {domain}", "تمت إضافة {domain}"},
    {"watchlist.saved", "Saved {domain}", "تم حفظ {domain}"},
    {"watchlist.checking", "Checking {domain}...", "جارٍ فحص {domain}..."},
    {"watchlist.updated", "Updated {domain}", "تم تحديث {domain}"},
    {"watchlist.check_failed", "Failed to check {domain}", "تعذّر فحص {domain}"},
    {"watchlist.gone", "{domain} is no longer in the watchlist", "{domain} لم يعد في قائمة المراقبة"},
    {"watchlist.nothing_to_check", "No domains to check", "لا توجد نطاقات لفحصها"},
    {"watchlist.nothing_to_export", "No domains to export", "لا توجد نطاقات لتصديرها"},
    {"watchlist.error", "Error: {message}", "خطأ: {message}"},
    {"watchlist.total", "Total: {count}", "الإجمالي: {count}"},
    {"watchlist.avg_value", "Avg Value: {value}", "متوسط القيمة: {value}"},
    {"watchlist.flip", "Flip", "إعادة البيع"},
    {"watchlist.flip_title", "Flip Calculator - {domain}", "حاسبة إعادة البيع - {domain}"},
    {"watchlist.load_error", "Error loading watchlist: {message}", "تعذّر تحميل قائمة المراقبة: {message}"},

    // compare
    {"compare.title", "Domain Comparison", "مقارنة النطاقات"},
    {"compare.add_prompt", "Add domains to compare", "أضف نطاقات للمقارنة"},
    {"compare.placeholder", "Enter domain (e.g. example.com) or comma-separated list", "أدخل نطاقًا (مثال: example.com) أو قائمة نطاقات مفصولة بفواصل"},
    {"compare.add", "Add", "إضافة"},
    {"compare.compare", "Compare", "قارن"},
    {"compare.clear_all", "Clear All", "مسح الكل"},
    {"compare.ranking", "Ranking", "الترتيب"},
    {"compare.visual", "Visual Comparison", "مقارنة مرئية"},
    {"compare.min_domains", "Add at least 2 domains to compare", "أضف نطاقين على الأقل للمقارنة"},
    {"compare.col_domain", "Domain", "النطاق"},
    {"compare.col_score", "Score", "الدرجة"},
    {"compare.col_value", "Value", "القيمة"},
    {"compare.col_rating", "Inv.", "استثمار"},
    {"compare.col_length", "Len", "الطول"},
    {"compare.col_tld", "TLD", "الامتداد"},
    {"compare.col_keywords", "KW", "كلمات"},
    {"compare.col_pron", "Pron.", "النطق"},
    {"compare.col_brand", "Brand", "العلامة"},

    // settings
    {"settings.title", "Settings", "الإعدادات"},
    {"settings.language", "Language / اللغة", "اللغة / Language"},
    {"settings.language_label", "Interface Language:", "لغة الواجهة:"},
    {"settings.restart_msg", "Language changed. Please restart the app for full effect.", "تم تغيير اللغة. يرجى إعادة تشغيل التطبيق ليسري التغيير بالكامل."},
    {"settings.api_config", "API Configuration", "إعدادات API"},
    {"settings.api_key", "Claude API Key (Anthropic):", "مفتاح API الخاص بـ Claude (Anthropic):"},
    {"settings.provider", "Domain Provider", "مزود النطاقات"},
    {"settings.provider_label", "Buy domains via:", "شراء النطاقات عبر:"},
    {"settings.affiliate_tag", "Affiliate Tag (optional):", "رمز الإحالة (اختياري):"},
    {"settings.show", "Show", "إظهار"},
    {"settings.hide", "Hide", "إخفاء"},
    {"settings.save", "Save", "حفظ"},
    {"settings.about", "About", "حول البرنامج"},
    {"settings.about_tagline", "AI-Powered Domain Intelligence Tool", "أداة تحليل النطاقات المدعومة بالذكاء الاصطناعي"},
    {"settings.about_built", "Built with C++20, SQLite and libcurl", "مبني بلغة C++20 باستخدام SQLite و libcurl"},
    {"settings.notifications", "Notifications", "الإشعارات"},
    {"settings.expiry_warn_days", "Warn before expiry (days):", "التنبيه قبل الانتهاء (بالأيام):"},
    {"settings.check_interval", "Check interval (minutes):", "الفاصل الزمني للفحص (بالدقائق):"},
    {"settings.check_now", "Check Now", "افحص الآن"},
    {"settings.ai_provider", "AI Provider:", "مزود الذكاء الاصطناعي:"},
    {"settings.openai_key", "OpenAI API Key:", "مفتاح API الخاص بـ OpenAI:"},
    {"settings.version", "Domain Quorvel v{version}", "Domain Quorvel الإصدار {version}"},
    {"settings.config_file", "Config: {path}", "ملف الإعدادات: {path}"},
    {"settings.save_failed", "Could not save settings: {reason}", "تعذّر حفظ الإعدادات: {reason}"},
    {"settings.provider_set", "Provider set to {provider}", "تم اختيار المزود: {provider}"},
    {"settings.affiliate_saved", "Affiliate tag saved", "تم حفظ رمز الإحالة"},
    {"settings.invalid_number", "Invalid number", "رقم غير صالح"},
    {"settings.notifications_saved", "Notification settings saved", "تم حفظ إعدادات الإشعارات"},
    {"settings.ai_provider_set", "AI provider set to {provider}", "تم اختيار مزود الذكاء الاصطناعي: {provider}"},
    {"settings.claude_key_saved", "Claude API key saved", "تم حفظ مفتاح API الخاص بـ Claude"},
    {"settings.openai_key_saved", "OpenAI API key saved", "تم حفظ مفتاح API الخاص بـ OpenAI"},
    {"settings.save_claude_key", "Save the Claude API key", "حفظ مفتاح API الخاص بـ Claude"},
    {"settings.save_openai_key", "Save the OpenAI API key", "حفظ مفتاح API الخاص بـ OpenAI"},
    {"settings.affiliate_placeholder", "your-tag-here", "رمز-الإحالة"},

    // domain_card
    {"domain_card.available", "AVAILABLE", "متاح"},
    {"domain_card.registered", "REGISTERED", "مسجل"},
    {"domain_card.score", "Score", "الدرجة"},
    {"domain_card.registrar", "Registrar", "جهة التسجيل"},
    {"domain_card.created", "Created", "تاريخ الإنشاء"},
    {"domain_card.expires", "Expires", "تاريخ الانتهاء"},
    {"domain_card.est_value", "Est.", "القيمة التقديرية"},
    {"domain_card.add_watchlist", "Add to Watchlist", "إضافة إلى قائمة المراقبة"},
    {"domain_card.buy_domain", "Buy Domain", "شراء النطاق"},

    // dialogs
    {"dialogs.add_watchlist", "Add to Watchlist", "إضافة إلى قائمة المراقبة"},
    {"dialogs.domain_label", "Domain:", "النطاق:"},
    {"dialogs.priority", "Priority (1=highest, 5=lowest):", "الأولوية (1 = الأعلى، 5 = الأدنى):"},
    {"dialogs.tags", "Tags (comma-separated):", "الوسوم (مفصولة بفواصل):"},
    {"dialogs.tags_placeholder", "e.g. ai, premium", "مثال: ai, premium"},
    {"dialogs.notes", "Notes:", "ملاحظات:"},
    {"dialogs.notes_placeholder", "Optional notes", "ملاحظات اختيارية"},
    {"dialogs.cancel", "Cancel", "إلغاء"},
    {"dialogs.save", "Save", "حفظ"},
    {"dialogs.edit_domain", "Edit Domain", "تعديل النطاق"},
    {"dialogs.status", "Status:", "الحالة:"},
    {"dialogs.purchase_price", "Purchase price ($):", "سعر الشراء ($):"},
    {"dialogs.sale_price", "Sale price ($):", "سعر البيع ($):"},
    {"dialogs.price_placeholder", "e.g. 1,200", "مثال: 1,200"},
    {"dialogs.bad_purchase_price", "Purchase price is {reason}", "سعر الشراء غير مقبول: {reason}"},
    {"dialogs.bad_sale_price", "Sale price is {reason}", "سعر البيع غير مقبول: {reason}"},

    // notify
    {"notify.expiry_title", "Domain Expiring Soon", "نطاق يقترب من الانتهاء"},
    {"notify.expired_title", "Domain Expired", "انتهت صلاحية النطاق"},
    {"notify.expired", "{domain} expired {days} ago!", "انتهت صلاحية {domain} منذ {days}!"},
    {"notify.expiring_critical", "{domain} expires in {days}!", "تنتهي صلاحية {domain} خلال {days}!"},
    {"notify.expiring_today", "{domain} expires today!", "تنتهي صلاحية {domain} اليوم!"},
    {"notify.expiring_soon", "{domain} expires on {date}", "تنتهي صلاحية {domain} في {date}"},
    {"notify.multiple_expiring", "{count} expiring within {days}", "{count} تنتهي صلاحيتها خلال {days}"},
    {"notify.click_to_view", "Click to view watchlist", "انقر لعرض قائمة المراقبة"},
    {"notify.no_expiring", "No domains expiring soon", "لا توجد نطاقات تقترب من الانتهاء"},
    {"notify.dropped_title", "Domain Dropped!", "نطاق أصبح متاحًا!"},
    {"notify.dropped", "{domain} is now available!", "{domain} متاح الآن!"},

    // updater
    {"updater.title", "Software Update", "تحديث البرنامج"},
    {"updater.current_version", "Current Version:", "الإصدار الحالي:"},
    {"updater.check_btn", "Check for Updates", "البحث عن تحديثات"},
    {"updater.checking", "Checking for updates...", "جارٍ البحث عن تحديثات..."},
    {"updater.up_to_date", "You're on the latest version!", "أنت تستخدم أحدث إصدار!"},
    {"updater.check_failed", "Could not check for updates", "تعذر البحث عن تحديثات"},
    {"updater.new_version", "New Version:", "الإصدار الجديد:"},
    {"updater.download_size", "Download size:", "حجم التنزيل:"},
    {"updater.release_notes", "Release Notes:", "ملاحظات الإصدار:"},
    {"updater.download_btn", "Download Update", "تنزيل التحديث"},
    {"updater.downloading", "Downloading...", "جارٍ التنزيل..."},
    {"updater.download_failed", "Download failed", "فشل التنزيل"},
    {"updater.verifying", "Verifying download...", "جارٍ التحقق من التنزيل..."},
    {"updater.verify_failed", "SHA-256 verification failed — try again", "فشل التحقق من SHA-256 — حاول مرة أخرى"},
    {"updater.ready_install", "Download complete! Click to install.", "اكتمل التنزيل! انقر للتثبيت."},
    {"updater.install_btn", "Install & Restart", "التثبيت وإعادة التشغيل"},
    {"updater.install_confirm", "The app will close, install the update, and restart.\n\nContinue?", "سيُغلق التطبيق ويثبّت التحديث ثم يعيد التشغيل.\n\nهل تريد المتابعة؟"},
    {"updater.install_failed", "Install failed", "فشل التثبيت"},
    {"updater.update_available", "Update Available", "تحديث متاح"},
    {"updater.download_failed_reason", "Download failed: {reason}", "فشل التنزيل: {reason}"},
    {"updater.size_mb", "{size} MB", "{size} ميغابايت"},
    {"updater.package_managed", "Installed by the package manager: update with {command}", "ثُبّت عبر مدير الحزم: حدّثه بالأمر {command}"},

    // status_bar
    {"status_bar.ready", "Ready", "جاهز"},

    // tags
    {"tags.title", "Tags", "الوسوم"},
    {"tags.add", "Add Tag", "إضافة وسم"},
    {"tags.remove", "Remove Tag", "إزالة الوسم"},
    {"tags.color", "Tag Color", "لون الوسم"},
    {"tags.filter_by_tag", "Filter by tag", "تصفية حسب الوسم"},

    // flip
    {"flip.title", "Flip Calculator", "حاسبة إعادة البيع"},
    {"flip.purchase_price", "Purchase Price ($):", "سعر الشراء ($):"},
    {"flip.calculate", "Calculate", "احسب"},
    {"flip.estimated_value", "Estimated Value", "القيمة التقديرية"},
    {"flip.profit", "Profit", "الربح"},
    {"flip.roi", "ROI", "العائد على الاستثمار"},
    {"flip.suggested_listing", "Suggested Listing", "سعر العرض المقترح"},
    {"flip.breakeven", "Breakeven", "نقطة التعادل"},
    {"flip.enter_valid_price", "Enter a valid price", "أدخل سعرًا صحيحًا"},
    {"flip.price_placeholder", "e.g. 100", "مثال: 100"},

    // generator
    {"generator.tab_ai", "AI Powered", "بالذكاء الاصطناعي"},
    {"generator.tab_algo", "Algorithmic", "خوارزمي"},
    {"generator.keywords", "Keywords", "الكلمات المفتاحية"},
    {"generator.keywords_placeholder", "e.g. tech, cloud, ai", "مثال: tech, cloud, ai"},
    {"generator.style", "Style:", "الأسلوب:"},
    {"generator.generate", "Generate", "توليد"},
    {"generator.phonetic", "Phonetic (CVCV)", "صوتي (CVCV)"},
    {"generator.portmanteau", "Portmanteau", "كلمات منحوتة"},
    {"generator.prefix_suffix", "Prefix / Suffix", "بادئة / لاحقة"},
    {"generator.compound", "Compound", "كلمات مركبة"},
    {"generator.invalid_keyword", "Not a valid keyword: {keyword} ({reason})", "ليست كلمة مفتاحية صالحة: {keyword} ({reason})"},
    {"generator.tlds", "TLDs:", "الامتدادات:"},

    // analytics
    {"analytics.title", "Portfolio Analytics", "تحليلات المحفظة"},
    {"analytics.total_value", "Total Value", "القيمة الإجمالية"},
    {"analytics.total_invested", "Total Invested", "إجمالي الاستثمار"},
    {"analytics.profit_loss", "Profit / Loss", "الربح / الخسارة"},
    {"analytics.total_domains", "Total Domains", "إجمالي النطاقات"},
    {"analytics.avg_value", "Avg Value", "متوسط القيمة"},
    {"analytics.tld_distribution", "TLD Distribution", "توزيع الامتدادات"},
    {"analytics.status_distribution", "Status Distribution", "توزيع الحالات"},
    {"analytics.value_over_time", "Value Over Time", "القيمة عبر الزمن"},
    {"analytics.expiry_timeline", "Expiry Timeline", "الجدول الزمني للانتهاء"},
    {"analytics.no_data", "No data available", "لا توجد بيانات"},
    {"analytics.not_enough_data", "Not enough data for chart", "لا توجد بيانات كافية للرسم البياني"},
    {"analytics.error", "Analytics error: {message}", "خطأ في التحليلات: {message}"},
    {"analytics.chart_no_data", "No data", "لا بيانات"},
    {"analytics.chart_not_enough", "Not enough data", "لا بيانات كافية"},
    {"analytics.chart_no_expiry", "No expiry data", "لا بيانات عن الانتهاء"},

    // expired
    {"expired.title", "Expired Domain Scanner", "ماسح النطاقات المنتهية"},
    {"expired.keywords", "Keywords", "الكلمات المفتاحية"},
    {"expired.keywords_placeholder", "e.g. ai, tech, cloud", "مثال: ai, tech, cloud"},
    {"expired.tlds", "TLD Filter:", "تصفية الامتدادات:"},
    {"expired.min_length", "Min Length:", "الحد الأدنى للطول:"},
    {"expired.max_length", "Max Length:", "الحد الأقصى للطول:"},
    {"expired.days_back", "Days Back:", "عدد الأيام السابقة:"},
    {"expired.scan", "Scan", "مسح"},
    {"expired.scanning", "Scanning...", "جارٍ المسح..."},
    {"expired.no_results", "No expired domains found", "لم يُعثر على نطاقات منتهية"},
    {"expired.col_domain", "Domain", "النطاق"},
    {"expired.col_tld", "TLD", "الامتداد"},
    {"expired.col_length", "Length", "الطول"},
    {"expired.col_value", "Est. Value", "القيمة التقديرية"},
    {"expired.col_source", "Source", "المصدر"},
    {"expired.col_actions", "Actions", "الإجراءات"},
    {"expired.add_watchlist", "Watch", "مراقبة"},
    {"expired.check", "Check", "فحص"},
    {"expired.fallback_msg", "External sources unavailable. Showing watchlist drops.", "المصادر الخارجية غير متاحة. تُعرض النطاقات المنتهية من قائمة المراقبة."},
    {"expired.empty_state", "Enter keywords and press Scan to list expired and expiring names", "أدخل كلمات مفتاحية واضغط «مسح» لعرض النطاقات المنتهية وتلك التي توشك على الانتهاء"},

    // brand
    {"brand.title", "Brand Monitor", "مراقبة العلامات التجارية"},
    {"brand.brand_name", "Brand Name", "اسم العلامة التجارية"},
    {"brand.placeholder", "e.g. google, apple, tesla", "مثال: google, apple, tesla"},
    {"brand.monitor", "Monitor", "مراقبة"},
    {"brand.monitoring", "Monitoring...", "جارٍ المراقبة..."},
    {"brand.tld_filter", "TLD Filter:", "تصفية الامتدادات:"},
    {"brand.check_availability", "Check availability (slower)", "التحقق من التوفر (أبطأ)"},
    {"brand.enter_brand", "Enter a brand name", "أدخل اسم علامة تجارية"},
    {"brand.no_variants", "No variants found", "لم يُعثر على أشكال مشابهة"},
    {"brand.col_domain", "Domain", "النطاق"},
    {"brand.col_type", "Type", "النوع"},
    {"brand.col_similarity", "Similarity", "التشابه"},
    {"brand.col_status", "Status", "الحالة"},
    {"brand.col_actions", "Actions", "الإجراءات"},
    {"brand.registered", "REGISTERED", "مسجل"},
    {"brand.available", "AVAILABLE", "متاح"},
    {"brand.unchecked", "Unchecked", "لم يُفحص"},
    {"brand.watch", "Watch", "مراقبة"},
    {"brand.empty_state", "Enter a brand name and press Monitor to list the names that imitate it", "أدخل اسم علامة تجارية واضغط «مراقبة» لعرض الأسماء التي تقلدها"},
    {"brand.not_a_brand", "Not a brand name: {brand} ({reason})", "ليس اسم علامة تجارية: {brand} ({reason})"},
    {"brand.monitoring_brand", "Monitoring brand '{brand}'...", "جارٍ مراقبة العلامة «{brand}»..."},
    {"brand.progress", "Monitoring brand '{brand}'... {checked} of {total} names checked", "جارٍ مراقبة العلامة «{brand}»... فُحص {checked} من أصل {total}"},
    {"brand.type_homoglyph", "homoglyph", "حروف متشابهة"},
    {"brand.type_typo", "typo", "خطأ إملائي"},
    {"brand.type_prefix", "prefix", "بادئة"},
    {"brand.type_suffix", "suffix", "لاحقة"},
    {"brand.type_tld", "tld", "امتداد"},
    {"brand.wide_scan", "Wide scan", "فحص موسّع"},
    {"brand.resolve_all", "Resolve all (DNS)", "الاستعلام عن الكل (DNS)"},
    {"brand.registered_only", "Registered only", "المسجلة فقط"},
    {"brand.col_family", "Family", "العائلة"},
    {"brand.col_dns", "DNS", "سجلات DNS"},
    {"brand.resolving", "Resolving look-alikes… {checked} of {total}", "جارٍ الاستعلام عن الأسماء المشابهة… {checked} من أصل {total}"},
    {"brand.not_resolved", "Not resolved", "لم يُستعلم عنه"},
    {"brand.dns_ns", "Name servers: {names}", "خوادم الأسماء: {names}"},
    {"brand.dns_a", "Addresses: {names}", "العناوين: {names}"},
    {"brand.dns_mx", "Mail exchangers: {names} (it can receive mail, a phishing signal)", "خوادم البريد: {names} (يستقبل البريد، وهذه علامة تصيّد)"},
    {"brand.dns_none", "DNS gave no answer; the name may still be registered", "لم يُجب DNS؛ وقد يكون الاسم مسجلاً مع ذلك"},
    {"brand.source", "Registered according to {source}", "مسجل بحسب {source}"},
    {"brand.stopped_resolving", "Stopped: {left} of {total} names not resolved", "توقف: لم يُستعلم عن {left} من أصل {total}"},
    {"brand.dns_registered", "Registered in DNS: {count}", "{count} منها مسجلة في DNS"},
    {"brand.none_registered", "No registered look-alike in this list", "لا يوجد اسم مشابه مسجل في هذه القائمة"},
    {"brand.dictionary", "Dictionary…", "قاموس…"},
    {"brand.family_homoglyph", "homoglyph", "حروف متشابهة"},
    {"brand.family_bitsquatting", "bitsquatting", "قلب بت"},
    {"brand.family_transposition", "transposition", "تبديل المواضع"},
    {"brand.family_omission", "omission", "حذف حرف"},
    {"brand.family_repetition", "repetition", "تكرار حرف"},
    {"brand.family_replacement", "replacement", "استبدال حرف"},
    {"brand.family_insertion", "insertion", "إدراج حرف"},
    {"brand.family_vowel_swap", "vowel-swap", "تبديل حرف علة"},
    {"brand.family_addition", "addition", "إضافة حرف"},
    {"brand.family_hyphenation", "hyphenation", "إضافة شرطة"},
    {"brand.family_subdomain", "subdomain", "نطاق فرعي"},
    {"brand.family_tld_in_name", "tld-in-name", "امتداد داخل الاسم"},
    {"brand.family_prefix", "prefix", "بادئة"},
    {"brand.family_suffix", "suffix", "لاحقة"},
    {"brand.family_dictionary", "dictionary", "قاموس"},
    {"brand.family_tld_swap", "tld-swap", "تبديل الامتداد"},

    // whois_history
    {"whois_history.title", "WHOIS History", "سجل WHOIS"},
    {"whois_history.changes", "Recent Changes", "التغييرات الأخيرة"},
    {"whois_history.snapshots", "Snapshots", "اللقطات"},
    {"whois_history.no_history", "No WHOIS history recorded", "لا يوجد سجل WHOIS محفوظ"},
    {"whois_history.field", "Field", "الحقل"},
    {"whois_history.old_value", "Old Value", "القيمة السابقة"},
    {"whois_history.new_value", "New Value", "القيمة الجديدة"},
    {"whois_history.date", "Date", "التاريخ"},

    // seo
    {"seo.title", "SEO Metrics", "مقاييس SEO"},
    {"seo.domain_authority", "Domain Authority", "موثوقية النطاق"},
    {"seo.backlinks", "Backlinks", "الروابط الخلفية"},
    {"seo.referring_domains", "Referring Domains", "النطاقات المحيلة"},
    {"seo.traffic_est", "Est. Traffic", "الزيارات التقديرية"},
    {"seo.source", "Data Source", "مصدر البيانات"},
    {"seo.unavailable", "SEO data unavailable", "بيانات SEO غير متاحة"},

    // bulk
    {"bulk.title", "Bulk Domain Appraisal", "التقييم الجماعي للنطاقات"},
    {"bulk.import_csv", "Import CSV/TXT", "استيراد CSV/TXT"},
    {"bulk.or_paste", "or paste domains below:", "أو الصق النطاقات أدناه:"},
    {"bulk.appraise_all", "Appraise All", "تقييم الكل"},
    {"bulk.appraising", "Appraising...", "جارٍ التقييم..."},
    {"bulk.no_domains", "No domains to appraise", "لا توجد نطاقات لتقييمها"},
    {"bulk.no_results", "No results to export", "لا توجد نتائج للتصدير"},
    {"bulk.export_csv", "Export CSV", "تصدير CSV"},
    {"bulk.export_json", "Export JSON", "تصدير JSON"},
    {"bulk.export_pdf", "Export PDF", "تصدير PDF"},
    {"bulk.import_appraise", "Bulk Import", "استيراد جماعي"},
    {"bulk.appraising_progress", "Appraising {count}...", "جارٍ التقييم {count}..."},
    {"bulk.exported_pdf", "Exported to:", "تم التصدير إلى:"},
    {"bulk.add_all", "Add All to Watchlist", "إضافة الكل إلى المراقبة"},
    {"bulk.adding", "Adding...", "جارٍ الإضافة..."},
    {"bulk.tick_row", "Add {domain} to the watchlist", "إضافة {domain} إلى قائمة المراقبة"},
    {"bulk.col_domain", "Domain", "النطاق"},
    {"bulk.col_score", "Score", "الدرجة"},
    {"bulk.col_value", "Value", "القيمة"},
    {"bulk.col_rating", "Inv.", "استثمار"},
    {"bulk.col_length", "Length", "الطول"},
    {"bulk.col_tld", "TLD", "الامتداد"},
    {"bulk.file_filter", "CSV/Text (*.csv *.txt);;All files (*.*)", "CSV/نص (*.csv *.txt);;كل الملفات (*.*)"},
    {"bulk.pdf_error", "PDF Error: {message}", "خطأ في ملف PDF: {message}"},
    {"bulk.file_source", "{source}, {size}: too many names to show here; Appraise reads them straight from the file", "{source}، {size}: أسماء أكثر من أن تُعرض هنا؛ التقييم يقرؤها من الملف مباشرة"},
    {"bulk.size_kb", "{size} KB", "{size} كيلوبايت"},
    {"bulk.size_mb", "{size} MB", "{size} ميغابايت"},
    {"bulk.size_gb", "{size} GB", "{size} غيغابايت"},
    {"bulk.exporting", "Exporting every row...", "جارٍ تصدير كل الصفوف..."},

    // aftermarket
    {"aftermarket.title", "Aftermarket Prices", "أسعار السوق الثانوية"},
    {"aftermarket.view", "View", "عرض"},
    {"aftermarket.no_listings", "No aftermarket listings found", "لم يُعثر على عروض في السوق الثانوية"},
    {"aftermarket.marketplace", "Marketplace", "السوق"},
    {"aftermarket.price", "Price", "السعر"},
    {"aftermarket.type", "Type", "النوع"},

    // pdf
    {"pdf.export_report", "Export PDF Report", "تصدير تقرير PDF"},
    {"pdf.generating", "Generating PDF...", "جارٍ إنشاء ملف PDF..."},
    {"pdf.saved", "PDF report saved", "تم حفظ تقرير PDF"},
    {"pdf.error", "PDF generation failed", "فشل إنشاء ملف PDF"},
    {"pdf.open_folder", "Open folder", "فتح المجلد"},

    // entries and long runs (every page)
    {"entry.empty_name", "Enter a domain name", "أدخل اسم نطاق"},
    {"entry.empty_names", "Enter at least one domain name", "أدخل اسم نطاق واحدًا على الأقل"},
    {"entry.invalid_name", "Not a valid domain name: {domain} ({reason})", "ليس اسم نطاق صالحًا: {domain} ({reason})"},
    {"run.stop", "Stop", "إيقاف"},
    {"run.stopping", "Stopping...", "جارٍ الإيقاف..."},
    {"run.stopped", "Stopped: {count} of {total} names not checked", "تم الإيقاف: لم يُفحص {count} من {total} اسمًا"},
    {"run.time_left", "About {duration} left: registries allow {limit} WHOIS lookups a minute", "بقي نحو {duration}: تسمح السجلات بـ {limit} استعلامات WHOIS في الدقيقة"},
    {"run.minutes", "{minutes} min", "{minutes} د"},
    {"run.minutes_seconds", "{minutes} min {seconds} s", "{minutes} د {seconds} ث"},
    {"run.seconds", "{seconds} s", "{seconds} ث"},
    {"reason.line", "Line {line}: {reason}", "السطر {line}: {reason}"},
    {"reason.not_a_name", "Not a valid domain name ({reason})", "ليس اسم نطاق صالحًا ({reason})"},
    {"reason.empty", "empty name", "اسم فارغ"},
    {"reason.control", "contains a control character", "يحتوي على محرف تحكم"},
    {"reason.not_utf8", "not UTF-8 text", "ليس نصًا بترميز UTF-8"},
    {"reason.blank", "contains a blank", "يحتوي على فراغ"},
    {"reason.too_long", "longer than {count} characters", "أطول من {count} محرفًا"},
    {"reason.leading_dot", "begins with a dot", "يبدأ بنقطة"},
    {"reason.trailing_dot", "ends with a dot", "ينتهي بنقطة"},
    {"reason.empty_label", "empty label (two dots in a row)", "مقطع فارغ (نقطتان متتاليتان)"},
    {"reason.character", "contains the character '{character}'", "يحتوي على المحرف '{character}'"},
    {"reason.leading_hyphen", "label '{label}' begins with a hyphen", "المقطع '{label}' يبدأ بشرطة"},
    {"reason.trailing_hyphen", "label '{label}' ends with a hyphen", "المقطع '{label}' ينتهي بشرطة"},
    {"reason.label_too_long", "label longer than {count} characters", "مقطع أطول من {count} محرفًا"},
    {"reason.not_idna", "label '{label}' is not a valid internationalised name", "المقطع '{label}' ليس اسمًا دوليًا صالحًا"},
    {"reason.not_idna_because", "label '{label}' is not a valid internationalised name ({note})", "المقطع '{label}' ليس اسمًا دوليًا صالحًا ({note})"},
    {"reason.no_dot", "no dot", "لا يحتوي على نقطة"},
    {"reason.numeric_tld", "the top-level label is all digits", "المقطع الأعلى أرقام فقط"},
    {"reason.brand_empty", "it is empty", "الاسم فارغ"},
    {"reason.brand_with_tld", "give the name without a TLD, such as tesla", "اكتب الاسم دون امتداد، مثل tesla"},
    {"reason.brand_mixed_scripts", "it mixes letters of two scripts; type it in one script", "يخلط حروفًا من نظامَي كتابة؛ اكتبه بنظام كتابة واحد"},

    // shared words of the window
    {"words.available", "available", "متاح"},
    {"words.registered", "registered", "مسجل"},
    {"words.error", "error", "خطأ"},
    {"words.unknown", "unknown", "غير معروف"},
    {"words.error_message", "Error: {message}", "خطأ: {message}"},
    {"words.not_available", "N/A", "غير متوفر"},
    {"words.less_than_day", "less than a day", "أقل من يوم"},
    {"words.pair", "{first}, {second}", "{first} و{second}"},
    {"words.investment", "Inv. {rating}/10", "استثمار {rating}/10"},
    {"words.investment_long", "Investment: {rating}/10", "الاستثمار: {rating}/10"},
    {"words.done", "Done", "تم"},
    {"words.adding", "Adding {domain}...", "جارٍ إضافة {domain}..."},
    {"words.added_to", "Added {domain} to watchlist", "تمت إضافة {domain} إلى قائمة المراقبة"},
    {"words.added_title", "Added to Watchlist", "أُضيف إلى قائمة المراقبة"},
    {"words.added", "{domain} has been added.", "أُضيف {domain}."},
    {"words.exists_title", "Already exists", "موجود مسبقًا"},
    {"words.exists", "{domain} is already in your watchlist.", "{domain} موجود مسبقًا في قائمة المراقبة."},
    {"words.checking", "Checking {domain}...", "جارٍ فحص {domain}..."},
    {"words.milliseconds", "{value}ms", "{value} ملّي ثانية"},

    // a11y: names and descriptions read by screen readers
    {"a11y.status_message", "Status message", "رسالة الحالة"},
    {"a11y.check_mode", "Check mode", "طريقة الفحص"},
    {"a11y.domain_name", "Domain name", "اسم النطاق"},
    {"a11y.domain_names", "Domain names", "أسماء النطاقات"},
    {"a11y.priority", "Priority {count} of 5", "الأولوية {count} من 5"},
    {"a11y.check_domain", "Check {domain}", "فحص {domain}"},
    {"a11y.edit_domain", "Edit {domain}", "تعديل {domain}"},
    {"a11y.flip_domain", "Flip calculator for {domain}", "حاسبة إعادة البيع لـ {domain}"},
    {"a11y.remove_domain", "Remove {domain}", "حذف {domain}"},
    {"a11y.bulk_results", "Appraisal results", "نتائج التقييم"},
    {"a11y.tick", "Add", "إضافة"},
    {"a11y.search_watchlist", "Search the watchlist", "البحث في قائمة المراقبة"},
    {"a11y.row_keys", "On a row: Enter checks, F2 edits, Delete removes; Tab reaches the buttons", "في الصف: Enter للفحص وF2 للتعديل وDelete للحذف؛ ومفتاح Tab يصل إلى الأزرار"},
    {"a11y.navigation", "Navigation", "التنقل"},
    {"a11y.close_notification", "Close notification", "إغلاق الإشعار"},
    {"a11y.show_hide_key", "Show or hide the Claude API key", "إظهار مفتاح Claude API أو إخفاؤه"},
    {"a11y.tld", "TLD", "الامتداد"},
    {"a11y.scan_status", "Scan status", "حالة الفحص"},
    {"a11y.priority_value", "Priority value", "قيمة الأولوية"},
    {"a11y.error", "Error", "خطأ"},
    {"a11y.status", "Status", "الحالة"},
    {"a11y.tlds", "TLDs", "الامتدادات"},
    {"a11y.brand_keys", "Enter or Space watches the current row's name; Ctrl+C copies the selected names", "مفتاح Enter أو المسافة يضيف اسم الصف الحالي إلى المراقبة؛ وCtrl+C ينسخ الأسماء المحددة"},
    {"a11y.toast_enter", "{message} (Enter)", "{message} (مفتاح Enter)"},
};
// clang-format on

// clang-format off
constexpr PluralEntry PLURALS[] = {
    // common
    {"common.domains", {"{count} domain", "{count} domains"},
     {"لا نطاقات", "نطاق واحد", "نطاقان", "{count} نطاقات", "{count} نطاقًا", "{count} نطاق"}},
    // ai_suggest
    {"ai_suggest.generated", {"Generated {count} suggestion", "Generated {count} suggestions"},
     {"لم يُولَّد أي اقتراح", "تم توليد اقتراح واحد", "تم توليد اقتراحين", "تم توليد {count} اقتراحات", "تم توليد {count} اقتراحًا", "تم توليد {count} اقتراح"}},
    {"ai_suggest.dropped", {"Dropped {count} proposed name that is not a valid domain name", "Dropped {count} proposed names that are not valid domain names"},
     {"لم يُسقط أي اسم مقترح", "أُسقط اسم مقترح واحد ليس اسم نطاق صالحًا", "أُسقط اسمان مقترحان ليسا اسمَي نطاق صالحين", "أُسقطت {count} أسماء مقترحة ليست أسماء نطاقات صالحة", "أُسقط {count} اسمًا مقترحًا ليست أسماء نطاقات صالحة", "أُسقط {count} اسم مقترح ليست أسماء نطاقات صالحة"}},

    // generator
    {"generator.generated", {"Generated {count} domain", "Generated {count} domains"},
     {"لم يُولَّد أي نطاق", "تم توليد نطاق واحد", "تم توليد نطاقين", "تم توليد {count} نطاقات", "تم توليد {count} نطاقًا", "تم توليد {count} نطاق"}},

    // watchlist
    {"watchlist.checking_all", {"Checking {count} domain...", "Checking {count} domains..."},
     {"لا نطاقات للفحص", "جارٍ فحص نطاق واحد...", "جارٍ فحص نطاقين...", "جارٍ فحص {count} نطاقات...", "جارٍ فحص {count} نطاقًا...", "جارٍ فحص {count} نطاق..."}},
    {"watchlist.checked_all", {"Checked {count} domain", "Checked {count} domains"},
     {"لم يُفحص أي نطاق", "تم فحص نطاق واحد", "تم فحص نطاقين", "تم فحص {count} نطاقات", "تم فحص {count} نطاقًا", "تم فحص {count} نطاق"}},
    {"watchlist.exported", {"Exported {count} domain to {path}", "Exported {count} domains to {path}"},
     {"لم يُصدَّر أي نطاق إلى {path}", "تم تصدير نطاق واحد إلى {path}", "تم تصدير نطاقين إلى {path}", "تم تصدير {count} نطاقات إلى {path}", "تم تصدير {count} نطاقًا إلى {path}", "تم تصدير {count} نطاق إلى {path}"}},

    // compare
    {"compare.compared", {"Compared {count} domain", "Compared {count} domains"},
     {"لم يُقارَن أي نطاق", "تمت مقارنة نطاق واحد", "تمت مقارنة نطاقين", "تمت مقارنة {count} نطاقات", "تمت مقارنة {count} نطاقًا", "تمت مقارنة {count} نطاق"}},

    // notify
    {"notify.days", {"{count} day", "{count} days"},
     {"{count} يوم", "يوم واحد", "يومين", "{count} أيام", "{count} يومًا", "{count} يوم"}},
    {"notify.domains", {"{count} domain", "{count} domains"},
     {"لا نطاقات", "نطاق واحد", "نطاقان", "{count} نطاقات", "{count} نطاقًا", "{count} نطاق"}},

    // expired
    {"expired.found", {"{count} domain found", "{count} domains found"},
     {"لم يُعثر على أي نطاق", "عُثر على نطاق واحد", "عُثر على نطاقين", "عُثر على {count} نطاقات", "عُثر على {count} نطاقًا", "عُثر على {count} نطاق"}},

    // brand
    {"brand.found", {"Found {count} variant", "Found {count} variants"},
     {"لم يُعثر على أي شكل مشابه", "عُثر على شكل مشابه واحد", "عُثر على شكلين مشابهين", "عُثر على {count} أشكال مشابهة", "عُثر على {count} شكلًا مشابهًا", "عُثر على {count} شكل مشابه"}},

    // bulk
    {"bulk.loaded", {"Loaded {count} domain", "Loaded {count} domains"},
     {"لم يُحمَّل أي نطاق", "تم تحميل نطاق واحد", "تم تحميل نطاقين", "تم تحميل {count} نطاقات", "تم تحميل {count} نطاقًا", "تم تحميل {count} نطاق"}},
    {"bulk.appraising_count", {"Appraising {count} domain...", "Appraising {count} domains..."},
     {"لا نطاقات للتقييم", "جارٍ تقييم نطاق واحد...", "جارٍ تقييم نطاقين...", "جارٍ تقييم {count} نطاقات...", "جارٍ تقييم {count} نطاقًا...", "جارٍ تقييم {count} نطاق..."}},
    {"bulk.appraised", {"Appraised {count} domain", "Appraised {count} domains"},
     {"لم يُقيَّم أي نطاق", "تم تقييم نطاق واحد", "تم تقييم نطاقين", "تم تقييم {count} نطاقات", "تم تقييم {count} نطاقًا", "تم تقييم {count} نطاق"}},
    {"bulk.lines_refused", {"{count} line refused", "{count} lines refused"},
     {"لم يُرفض أي سطر", "سطر واحد مرفوض", "سطران مرفوضان", "{count} أسطر مرفوضة", "{count} سطرًا مرفوضًا", "{count} سطر مرفوض"}},
    {"bulk.more_refused", {"+{count} more, listed at the end of the table", "+{count} more, listed at the end of the table"},
     {"+{count} أخرى مدرجة في نهاية الجدول", "+{count} سطر آخر مدرج في نهاية الجدول", "+{count} سطران آخران مدرجان في نهاية الجدول", "+{count} أسطر أخرى مدرجة في نهاية الجدول", "+{count} سطرًا آخر مدرجة في نهاية الجدول", "+{count} سطر آخر مدرجة في نهاية الجدول"}},
    {"bulk.exported", {"Exported {count} domain to:", "Exported {count} domains to:"},
     {"لم يُصدَّر أي نطاق إلى:", "تم تصدير نطاق واحد إلى:", "تم تصدير نطاقين إلى:", "تم تصدير {count} نطاقات إلى:", "تم تصدير {count} نطاقًا إلى:", "تم تصدير {count} نطاق إلى:"}},
    {"bulk.add_ticked", {"Add {count} Ticked to Watchlist", "Add {count} Ticked to Watchlist"},
     {"إضافة {count} محددة إلى المراقبة", "إضافة نطاق محدد إلى المراقبة", "إضافة نطاقين محددين إلى المراقبة", "إضافة {count} نطاقات محددة إلى المراقبة", "إضافة {count} نطاقًا محددًا إلى المراقبة", "إضافة {count} نطاق محدد إلى المراقبة"}},
    {"bulk.added", {"Added {count} to the watchlist", "Added {count} to the watchlist"},
     {"لم يُضف أي نطاق إلى قائمة المراقبة", "تمت إضافة نطاق واحد إلى قائمة المراقبة", "تمت إضافة نطاقين إلى قائمة المراقبة", "تمت إضافة {count} نطاقات إلى قائمة المراقبة", "تمت إضافة {count} نطاقًا إلى قائمة المراقبة", "تمت إضافة {count} نطاق إلى قائمة المراقبة"}},
    {"bulk.already_listed", {"{count} already in the watchlist", "{count} already in the watchlist"},
     {"لا شيء منها موجود مسبقًا في قائمة المراقبة", "نطاق واحد موجود مسبقًا في قائمة المراقبة", "نطاقان موجودان مسبقًا في قائمة المراقبة", "{count} نطاقات موجودة مسبقًا في قائمة المراقبة", "{count} نطاقًا موجودة مسبقًا في قائمة المراقبة", "{count} نطاق موجودة مسبقًا في قائمة المراقبة"}},
    {"bulk.rows_shown", {"The best {count} row is shown; the exports and Add All hold every row", "The best {count} rows are shown; the exports and Add All hold every row"},
     {"لا تُعرض صفوف؛ التصدير وإضافة الكل يشملان كل الصفوف", "يُعرض أفضل صف؛ التصدير وإضافة الكل يشملان كل الصفوف", "يُعرض أفضل صفين؛ التصدير وإضافة الكل يشملان كل الصفوف", "تُعرض أفضل {count} صفوف؛ التصدير وإضافة الكل يشملان كل الصفوف", "تُعرض أفضل {count} صفًا؛ التصدير وإضافة الكل يشملان كل الصفوف", "تُعرض أفضل {count} صف؛ التصدير وإضافة الكل يشملان كل الصفوف"}},
    {"bulk.appraising_names", {"Appraising… {count} name", "Appraising… {count} names"},
     {"جارٍ التقييم… لا أسماء بعد", "جارٍ التقييم… اسم واحد", "جارٍ التقييم… اسمان", "جارٍ التقييم… {count} أسماء", "جارٍ التقييم… {count} اسمًا", "جارٍ التقييم… {count} اسم"}},
    {"bulk.stopped_file", {"Stopped: {count} name appraised from {percent}% of the file", "Stopped: {count} names appraised from {percent}% of the file"},
     {"تم الإيقاف: لم يُقيَّم أي اسم من {percent}% من الملف", "تم الإيقاف: قُيِّم اسم واحد من {percent}% من الملف", "تم الإيقاف: قُيِّم اسمان من {percent}% من الملف", "تم الإيقاف: قُيِّمت {count} أسماء من {percent}% من الملف", "تم الإيقاف: قُيِّم {count} اسمًا من {percent}% من الملف", "تم الإيقاف: قُيِّم {count} اسم من {percent}% من الملف"}},
    {"bulk.repeats", {"{count} repeat dropped", "{count} repeats dropped"},
     {"لم يُحذف أي تكرار", "حُذف تكرار واحد", "حُذف تكراران", "حُذفت {count} تكرارات", "حُذف {count} تكرارًا", "حُذف {count} تكرار"}},
    {"bulk.zone_skipped", {"{count} zone record skipped (the apex or outside the zone)", "{count} zone records skipped (the apex or outside the zone)"},
     {"لم يُتخطَّ أي سجل من المنطقة", "تُخطّي سجل واحد من المنطقة (جذرها أو خارجها)", "تُخطّي سجلان من المنطقة (جذرها أو خارجها)", "تُخطّيت {count} سجلات من المنطقة (جذرها أو خارجها)", "تُخطّي {count} سجلًا من المنطقة (جذرها أو خارجها)", "تُخطّي {count} سجل من المنطقة (جذرها أو خارجها)"}},
    {"bulk.more_refused_file", {"+{count} more; the CSV and JSON exports list every one", "+{count} more; the CSV and JSON exports list every one"},
     {"+{count} أخرى؛ تصدير CSV وJSON يدرج كلًّا منها", "+{count} سطر آخر؛ تصدير CSV وJSON يدرج كلًّا منها", "+{count} سطران آخران؛ تصدير CSV وJSON يدرج كلًّا منها", "+{count} أسطر أخرى؛ تصدير CSV وJSON يدرج كلًّا منها", "+{count} سطرًا آخر؛ تصدير CSV وJSON يدرج كلًّا منها", "+{count} سطر آخر؛ تصدير CSV وJSON يدرج كلًّا منها"}},
    {"bulk.rows_shown_file", {"The best {count} row is shown; Add All and the PDF take the best {held}, the CSV and JSON exports every row", "The best {count} rows are shown; Add All and the PDF take the best {held}, the CSV and JSON exports every row"},
     {"لا تُعرض صفوف؛ إضافة الكل وPDF يأخذان أفضل {held}، وتصدير CSV وJSON كل الصفوف", "يُعرض أفضل صف؛ إضافة الكل وPDF يأخذان أفضل {held}، وتصدير CSV وJSON كل الصفوف", "يُعرض أفضل صفين؛ إضافة الكل وPDF يأخذان أفضل {held}، وتصدير CSV وJSON كل الصفوف", "تُعرض أفضل {count} صفوف؛ إضافة الكل وPDF يأخذان أفضل {held}، وتصدير CSV وJSON كل الصفوف", "تُعرض أفضل {count} صفًا؛ إضافة الكل وPDF يأخذان أفضل {held}، وتصدير CSV وJSON كل الصفوف", "تُعرض أفضل {count} صف؛ إضافة الكل وPDF يأخذان أفضل {held}، وتصدير CSV وJSON كل الصفوف"}},
    {"bulk.pdf_best", {"the PDF holds the best {count} row of {total}", "the PDF holds the best {count} rows of {total}"},
     {"لا يضم ملف PDF أي صف من {total}", "يضم ملف PDF أفضل صف من {total}", "يضم ملف PDF أفضل صفين من {total}", "يضم ملف PDF أفضل {count} صفوف من {total}", "يضم ملف PDF أفضل {count} صفًا من {total}", "يضم ملف PDF أفضل {count} صف من {total}"}},

    // run
    {"run.announce", {"{count} name to look up: about {duration} at {limit} WHOIS lookups a minute", "{count} names to look up: about {duration} at {limit} WHOIS lookups a minute"},
     {"لا أسماء للاستعلام: نحو {duration} بمعدل {limit} استعلامات WHOIS في الدقيقة", "اسم واحد للاستعلام: نحو {duration} بمعدل {limit} استعلامات WHOIS في الدقيقة", "اسمان للاستعلام: نحو {duration} بمعدل {limit} استعلامات WHOIS في الدقيقة", "{count} أسماء للاستعلام: نحو {duration} بمعدل {limit} استعلامات WHOIS في الدقيقة", "{count} اسمًا للاستعلام: نحو {duration} بمعدل {limit} استعلامات WHOIS في الدقيقة", "{count} اسم للاستعلام: نحو {duration} بمعدل {limit} استعلامات WHOIS في الدقيقة"}},

    // words
    {"words.years", {"{count} year", "{count} years"},
     {"{count} سنة", "سنة واحدة", "سنتان", "{count} سنوات", "{count} سنة", "{count} سنة"}},
    {"words.months", {"{count} month", "{count} months"},
     {"{count} شهر", "شهر واحد", "شهران", "{count} أشهر", "{count} شهرًا", "{count} شهر"}},
    {"words.days", {"{count} day", "{count} days"},
     {"{count} يوم", "يوم واحد", "يومان", "{count} أيام", "{count} يومًا", "{count} يوم"}},
    {"words.days_short", {"{count}d", "{count}d"},
     {"{count} يوم", "{count} يوم", "{count} يوم", "{count} أيام", "{count} يومًا", "{count} يوم"}},

    // a11y
    {"a11y.chart_names", {"{label}: {count} name", "{label}: {count} names"},
     {"{label}: لا أسماء", "{label}: اسم واحد", "{label}: اسمان", "{label}: {count} أسماء", "{label}: {count} اسمًا", "{label}: {count} اسم"}},
    {"a11y.days_left", {"{domain}: {date}, {count} day left", "{domain}: {date}, {count} days left"},
     {"{domain}: {date}، اليوم الأخير", "{domain}: {date}، بقي يوم واحد", "{domain}: {date}، بقي يومان", "{domain}: {date}، بقي {count} أيام", "{domain}: {date}، بقي {count} يومًا", "{domain}: {date}، بقي {count} يوم"}},
    {"a11y.days_ago", {"{domain}: {date}, expired {count} day ago", "{domain}: {date}, expired {count} days ago"},
     {"{domain}: {date}، انتهى اليوم", "{domain}: {date}، انتهى قبل يوم واحد", "{domain}: {date}، انتهى قبل يومين", "{domain}: {date}، انتهى قبل {count} أيام", "{domain}: {date}، انتهى قبل {count} يومًا", "{domain}: {date}، انتهى قبل {count} يوم"}},
};
// clang-format on

constexpr std::size_t ROW_COUNT = std::size(ROWS);

// Row numbers ordered by key, so that a lookup is a binary search over constant data.
constexpr auto BY_KEY = [] {
    // BY_KEY holds row indices rather than copies of the rows, so ROWS keeps its grouped source
    // order while lookups still get a sorted view, at two bytes per row. Using std::uint16_t sets
    // a rule for the catalogue: every index must fit in 0 to 65,535, so ROWS may hold at most
    // 65,536 rows. The braces zero every slot first, and the loop below then overwrites every one,
    // so no slot is read before it has been set.
    std::array<std::uint16_t, ROW_COUNT> order{};
    // Fills order with 0, 1, 2, ... ROW_COUNT - 1, the identity permutation; after the sort,
    // order[k] is the position in ROWS of the k-th smallest key. For example, order[0] starts as
    // 0, the row of "sidebar.dashboard". After sorting it holds the index of "a11y.brand_keys":
    // the digit '1' orders before every letter, so all "a11y." keys come ahead of "aftermarket."
    // and "ai_suggest.", and "brand_keys" beats "bulk_results" at its second letter.
    for (std::size_t i = 0; i < ROW_COUNT; ++i) order[i] = static_cast<std::uint16_t>(i);
    // std::sort is usable in constant evaluation from C++20, so this sort runs during compilation
    // and the program never sorts at start-up. The comparator orders indices by the keys they
    // point to, using the same "<" as the comparator find_entry hands to std::lower_bound. The two
    // must stay the same ordering, or the binary search would walk a table sorted by another rule
    // and miss keys that exist. Equal keys are rejected by keys_are_unique, so the unstable sort
    // never has ties whose order could vary.
    std::sort(order.begin(), order.end(),
              [](std::uint16_t a, std::uint16_t b) { return ROWS[a].key < ROWS[b].key; });
    // The lambda is called at once and its result initializes a constexpr variable, so BY_KEY is
    // constant-initialized. It is filled before any dynamic initialization in the program, so
    // find_entry sees the complete table even when called from another static object's
    // constructor. Its last slot holds the index of "words.unknown", the greatest key: "words."
    // beats "whois_history." and "watchlist." at the second letter, and "unknown" is the largest
    // name in the "words." block.
    return order;
}();

// Checked at compile time over the sorted permutation rather than over ROWS directly. After
// sorting, equal keys sit next to each other, so comparing each neighbouring pair finds any
// duplicate in a single pass. There is no need to test every pair of rows. With zero or one row
// the loop body never runs, and the function returns true.
constexpr bool keys_are_unique() {
    // Starting at 1 keeps i - 1 a valid slot on every pass. The loop makes ROW_COUNT - 1
    // comparisons, so a catalogue of 500 rows costs 499 key comparisons during compilation rather
    // than about 125,000 for every pair.
    for (std::size_t i = 1; i < ROW_COUNT; ++i) {
        // A repeated key matters because find_entry's lower_bound stops at the first of several
        // equal keys, so the other row could never be reached and its texts would go unused. Only
        // keys are compared here. The same text under different keys is allowed, such as
        // "Dashboard" under both "sidebar.dashboard" and "dashboard.title", or "Save" under
        // "dialogs.save", "settings.save" and "watchlist.save".
        if (ROWS[BY_KEY[i - 1]].key == ROWS[BY_KEY[i]].key) return false;
    }
    // Every adjacent pair in key order differs, and in a sorted sequence that is enough to prove
    // no two keys in ROWS are equal.
    return true;
}
// When the check fails, the build stops with this message, so a repeated key can never reach a
// running program. The message does not name the key, so the row added or renamed most recently is
// the first place to look.
static_assert(keys_are_unique(), "a catalogue key appears twice");

// Every row must carry a non-empty key, English text and Arabic text. The test is for emptiness
// only. A row whose Arabic text repeats the English passes, such as "intelligence.dnssec" with
// "DNSSEC" in both columns. So does one whose Arabic column holds Latin letters, such as
// "sidebar.title_1" with "Quorvel". The {placeholders} of the two columns are not compared with
// each other either.
constexpr bool every_text_present() {
    // Walks ROWS in source order; order is irrelevant here because each row is judged on its own,
    // unlike keys_are_unique, which needs the sorted view.
    for (const auto& row : ROWS) {
        // Returns false on the first row with any empty field, ending the scan early; the
        // static_assert below then turns that false into a build error. Because no key is empty,
        // find_entry's equality test after lower_bound only ever matches a real, non-empty key.
        if (row.key.empty() || row.en.empty() || row.ar.empty()) return false;
    }
    // Every row passed all three tests. The function is evaluated in a constant expression, so the
    // result is fixed at compile time and costs nothing at run time.
    return true;
}
// The message does not say which row or which of the three fields is empty; a new row with a
// forgotten Arabic text is the usual case this catches.
static_assert(every_text_present(), "a catalogue row lacks a text");

// Enforces two rules for counted keys: no key appears twice in PLURALS, and no counted key also
// appears in ROWS. Both matter. find_plural returns the first match of a linear scan, so a later
// duplicate would be hidden. A key in both tables would answer differently depending on whether
// find_entry or find_plural was asked. Keys sharing a prefix are distinct and allowed:
// "watchlist.checking" is plain while "watchlist.checking_all" is counted.
constexpr bool plural_keys_are_new() {
    // PLURALS has no sorted index like BY_KEY, so the neighbour trick of keys_are_unique is
    // unavailable. This checks every ordered pair (i, j) instead, visiting each pair twice. The
    // work grows with the square of the counted rows plus their product with ROW_COUNT. All of it
    // is paid during compilation.
    for (std::size_t i = 0; i < std::size(PLURALS); ++i) {
        // The i != j test keeps a row from matching itself; without it the function would return
        // false for any non-empty PLURALS, and the build would always fail.
        for (std::size_t j = 0; j < std::size(PLURALS); ++j)
            if (i != j && PLURALS[i].key == PLURALS[j].key) return false;
        // Each counted key is compared with every plain key by full equality, so "bulk.exported"
        // (counted) and "bulk.exported_pdf" (plain) do not clash. "notify.days" and "words.days"
        // are two counted keys with nearly the same forms, and they pass too, because only keys
        // are compared.
        for (const auto& row : ROWS)
            if (row.key == PLURALS[i].key) return false;
    }
    // No counted key repeated, and none matched a plain key, so the two lookups never compete for
    // the same key.
    return true;
}
// A failure names neither the key nor the table it clashes with; search both ROWS and PLURALS for
// the key most recently added.
static_assert(plural_keys_are_new(), "a counted key appears twice or also as a plain key");

// Every counted row must have no empty form in either language: two English forms, one and other,
// and six Arabic forms, zero, one, two, few, many and other, in that order. An empty string in any
// slot fails the build. So does a slot left out of a fixed-size initializer list, since that slot
// is then default-constructed empty. Only emptiness is tested: "bulk.more_refused" uses the same
// English text for one and other and passes.
constexpr bool every_form_present() {
    // Walks PLURALS in source order; each counted row is checked on its own, and the first empty
    // form ends the scan with false.
    for (const auto& row : PLURALS) {
        // Checks both English slots. Identical forms are allowed: "bulk.add_ticked" and
        // "bulk.already_listed" repeat their text because the English wording does not change with
        // the count.
        for (auto form : row.en)
            if (form.empty()) return false;
        // Checks all six Arabic slots. Whether a form contains {count} is not checked. The zero,
        // one and two slots often say the number in words, such as "لا نطاقات" for
        // "common.domains". Others keep the placeholder, such as the zero slot "{count} يوم" of
        // "notify.days". "words.days_short" repeats "{count} يوم" in four of its six slots and
        // still passes.
        for (auto form : row.ar)
            if (form.empty()) return false;
    }
    // Every form in both languages is non-empty, so whichever slot is chosen for a count, the text
    // is never blank.
    return true;
}
// The message does not say which row or slot is empty; a row with fewer than six Arabic forms is a
// likely cause.
static_assert(every_form_present(), "a counted row lacks a form");

}  // namespace

// Returns a read-only view of every plain row in source order, grouped by page, not in key order;
// use find_entry to look up one key. ROWS has static storage duration, so the span and any pointer
// taken from it stay valid for the whole run. Its size is ROW_COUNT.
std::span<const Entry> catalogue() { return ROWS; }

// Returns a read-only view of every counted row in source order. PLURALS lives for the whole run,
// so the view never outlives its data. Each element carries its key with its two English and six
// Arabic forms.
std::span<const PluralEntry> plural_catalogue() { return PLURALS; }

// Looks up a counted key with a linear scan; PLURALS has no sorted index. Because
// plural_keys_are_new keeps counted keys unique and apart from plain keys, at most one row can
// match, and any key that find_entry finds returns nullptr here. The whole row is returned, with
// no form picked from it; choosing among the two English and six Arabic forms is left to the
// caller.
const PluralEntry* find_plural(std::string_view key) {
    // Matches the whole key exactly and with case: "bulk.loaded" finds its row, but "Bulk.loaded"
    // and the prefix "bulk.load" find nothing. The returned pointer points into PLURALS, which
    // lives for the whole run.
    for (const auto& row : PLURALS)
        if (row.key == key) return &row;
    // No counted row has this key, which includes every plain key such as "watchlist.checking";
    // the caller must test for nullptr before use.
    return nullptr;
}

// Finds a plain row by binary search over BY_KEY, taking about log2(ROW_COUNT) key comparisons per
// lookup; a catalogue of 512 rows needs about nine. Returns nullptr when no row has exactly this
// key, and otherwise a pointer into ROWS that stays valid for the whole run. Counted keys are
// never found here: plural_keys_are_new keeps them out of ROWS.
const Entry* find_entry(std::string_view key) {
    // The comparator is heterogeneous: std::lower_bound calls it as comp(element, value), so it
    // receives a row index from BY_KEY and the searched key, and compares that row's key with it.
    // The result is the first slot in key order whose key is not less than the searched key. That
    // is either the exact match or the smallest greater key.
    auto it =
        std::lower_bound(BY_KEY.begin(), BY_KEY.end(), key,
                         [](std::uint16_t row, std::string_view k) { return ROWS[row].key < k; });
    // Tests for end first, so *it is never read past the table; "zzz" is greater than every key,
    // including the last one, "words.unknown", and stops here. The equality test handles a
    // lower_bound that lands on a greater key. For "sidebar.dash" it lands on "sidebar.dashboard",
    // which is not equal, so the result is nullptr rather than a prefix match.
    if (it == BY_KEY.end() || ROWS[*it].key != key) return nullptr;
    // *it is a row index, not a row, so it is mapped back through ROWS. The caller receives a
    // pointer to constant static data, which it does not own and must not free.
    return &ROWS[*it];
}

}  // namespace domain_quorvel::i18n
