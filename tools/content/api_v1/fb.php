<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{name}} 소식 나누기</title>
<link rel="stylesheet" href="/css/site.css">
</head>
<body>
<div class="top"><a href="/"><img src="/img/logo.svg" width="36" height="36" alt="">토르베인</a></div>
<div class="main">
<div class="card">
<h1>소식 나누기</h1>
<p class="sub">친구들의 소식 창에는 이렇게 보여요.</p>
</div>
<div class="post">
<p class="who"><img src="{{icon}}" width="40" height="40" alt="">{{name}}</p>
<p class="msg">{{message_html}}</p>
{{banner_html}}
<p><a href="/kx-{{id}}">{{name}} 가게 페이지</a></p>
</div>
<p class="note">이 미리보기는 이 컴퓨터의 콘텐츠 서버가 보여 드려요. 실제로 어디에도 올리지 않아요.</p>
<p><a class="btn" href="/store/{{id}}.html">게임 보러 가기</a></p>
</div>
<div class="foot"><a href="/">토르베인의 게임</a> · <a href="/app_p/privacy.html">개인정보 처리방침</a></div>
</body>
</html>
