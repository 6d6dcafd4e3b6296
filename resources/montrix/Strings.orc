// String table of OrvaneMontrix. Texts are used as they stand (the build's language).

STRINGTABLE
BEGIN
  // Range check of numeric edits.
  7018 "请指定有效的数值。"
  7019 "请指定介于 %s 与 %s 之间的数值。"
  7020 "请指定大于或等于 %s 的数值。"
  7021 "请指定小于或等于 %s 的数值。"

  // Display name of the airbrush stroke of local adjustments.
  8211 "喷枪"

  // Unsupported system message: caption, text (what a Linux user installs instead of the Windows
  // service packs and .NET updates: the system's updates and its graphics driver).
  8221 "操作不受支持"
  8222 "此计算机不支持此应用程序所需的功能。请确保已安装系统的所有更新和显卡驱动程序。"

  // Display texts of the looks (LUT resources 8844-8864).
  8865 "单声道"
  8866 "色调"
  8867 "黑色电影"
  8868 "淡入淡出"
  8869 "铬黄"
  8870 "处理"
  8871 "传输"
  8872 "实时"
  8873 "Sophia"
  8874 "Madison"
  8875 "Avery"
  8876 "Chloe"
  8877 "Evelyn"
  8878 "Mila"
  8879 "Riley"
  8880 "深褐色"
  8881 "蓝钢"
  8882 "紫雾"
  8883 "七十年代"
  8884 "忧郁"
  8885 "Mono Pro"

  // Software update.
  20020 "无可用的软件更新。"
  20022 "可用更新"
  20023 "%s 的更新可用。 按“下载”安装最新版本。"
  20024 "抱歉，无法下载更新日志。您可能处于脱机状态。请上网查看更新日志。"
  20025 "无法保存您对此更新的选择。"
  20026 "无法打开此更新的下载地址。"

  // Message centre.
  19333 "启动消息中心时出错。"
END
