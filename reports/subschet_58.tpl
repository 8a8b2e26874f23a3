# Kitchen ticket for new items (подзаказник), 58 mm paper, 32 characters a line.
page width=58 margin=5 chars=32

band page_header
text MemoTitle row=0 align=center bold=yes "Заказ по счету № [numschet]"
line row=1 style=dashed
text Memo15 row=2 w=12 "Время:"
text Memo23 row=2 x=12 "[dtdate]"
text Memo16 row=3 w=12 "Сотрудник:"
text Memo24 row=3 x=12 "[waiter]"
text Memo19 row=4 w=12 "Стол:"
text Memo27 row=4 x=12 "[table]"
text Memo36 row=5 w=15 visible=no "Кол-во гостей:"
text Memo37 row=5 x=15 visible=no "[guest_count]"

band column_titles
line row=0
text Memo3 row=1 w=3 "№"
text Memo4 row=1 x=3 w=21 "Наименование"
text Memo6 row=1 x=24 w=8 align=right "Кол."

band group_header field=dvs_id
text Memo33 row=0 align=center bold=yes "--- [f_data_set."dvs_name"] ---"

band data
text Memo2 row=0 w=3 "[Line#]"
text MemoItem row=0 x=3 w=21 bold=yes "[f_data_set."item_name"][f_data_set."note"]"
text MemoCount row=0 x=24 w=8 align=right bold=yes "[f_data_set."count"]"

band footer
line row=0
text MemoWeb row=1 align=center "[web_address]"
